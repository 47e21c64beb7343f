// A combo box's list on the screen follows our control's: our control opens
// it (its parent told first, CBN_DROPDOWN, so that it can fill the list) and
// the toolkit then shows the items it holds. A click on the toolkit's arrow
// (or on a drop-down list's face) goes to our control as the click it is; a
// key that opens the list (F4, Alt+Down) reaches our control as any key does.
// The toolkit's list closing (a pick, Esc, a click elsewhere) closes ours.
// The arrow takes clicks whether or not the list holds items. The list shows
// at most kMostVisibleItems items at a time (as a Windows combo box's does)
// and scrolls, its scroll bar shown.
#include <gtk/gtk.h>
#include <wx/window.h>

#include <utility>

#include "input.h"
#include "mirror.h"
#include "win32/list_controls.h"

namespace kt::display {
namespace {

GtkComboBox* ToolkitCombo(wxWindow* w) {
  auto* widget = w ? static_cast<GtkWidget*>(w->GetHandle()) : nullptr;
  return widget && GTK_IS_COMBO_BOX(widget) ? GTK_COMBO_BOX(widget) : nullptr;
}

// The toolkit's list of `combo` (a tree view in a scrolled window of its
// pop-up window, as the display's look asks for: appears-as-list).
GtkWidget* PopupList(GtkComboBox* combo) {
  AtkObject* accessible = gtk_combo_box_get_popup_accessible(combo);
  GtkWidget* popup = accessible && GTK_IS_ACCESSIBLE(accessible)
                         ? gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible))
                         : nullptr;
  return popup && GTK_IS_TREE_VIEW(popup) ? popup : nullptr;
}

bool ListShown(GtkComboBox* combo) {
  gboolean shown = FALSE;
  g_object_get(combo, "popup-shown", &shown, nullptr);
  return shown != FALSE;
}

// The toggle button inside `widget` (the arrow, or a drop-down list's whole face).
void FindToggle(GtkWidget* widget, gpointer found) {
  auto** button = static_cast<GtkWidget**>(found);
  if (*button) return;
  if (GTK_IS_TOGGLE_BUTTON(widget)) {
    *button = widget;
  } else if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(GTK_CONTAINER(widget), &FindToggle, found);
  }
}

GtkWidget* ToggleOf(GtkComboBox* combo) {
  GtkWidget* button = nullptr;
  gtk_container_forall(GTK_CONTAINER(combo), &FindToggle, &button);
  return button;
}

// True while the toolkit has not yet seen everything the X server sent
// about the last grab (a list that just closed gave its grab up): it still
// counts the grab, or events about its end are still to come. A list opened
// meanwhile would take them for the end of its own grab and close.
bool GrabPending() {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  if (!seat) return false;
  for (GdkDevice* device : {gdk_seat_get_pointer(seat), gdk_seat_get_keyboard(seat)}) {
    if (device && gdk_display_device_is_grabbed(display, device)) return true;
  }
  // Everything the server sent so far is here, and then handled first.
  gdk_display_sync(display);
  return g_main_context_pending(nullptr) != FALSE;
}

}  // namespace

// The toolkit's signals, with the mirror as their data.
struct ComboListHooks {
  // Every event of the combo box's toggle button, before the toolkit's own
  // handlers: the left button's presses and releases are ours.
  static gboolean OnButtonEvent(GtkWidget* button, GdkEvent* event, gpointer data) {
    if (event->type != GDK_BUTTON_PRESS && event->type != GDK_2BUTTON_PRESS &&
        event->type != GDK_3BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE)
      return FALSE;
    if (event->button.button != GDK_BUTTON_PRIMARY) return FALSE;
    auto* mirror = static_cast<Mirror*>(data);
    const HWND hwnd = mirror->ComboOf(gtk_widget_get_ancestor(button, GTK_TYPE_COMBO_BOX));
    if (!hwnd) return FALSE;
    if (mirror->replaying_) return FALSE;
    if (event->type == GDK_BUTTON_PRESS) {
      GdkEvent* press = gdk_event_copy(event);
      input::Later([mirror, hwnd, press] { mirror->OpenListByPress(hwnd, press); });
    }
    return TRUE;
  }

  static void OnListShown(GObject* object, GParamSpec*, gpointer data) {
    auto* mirror = static_cast<Mirror*>(data);
    if (mirror->syncing_) return;  // the mirror's own doing
    auto* combo = GTK_COMBO_BOX(object);
    const HWND hwnd = mirror->ComboOf(GTK_WIDGET(combo));
    if (!hwnd) return;
    if (ListShown(combo)) {
      // Opened by the toolkit on a way of its own: closed again, and opened
      // by our control, which tells its parent before the list shows.
      if (SendMessageA(hwnd, CB_GETDROPPEDSTATE, 0, 0)) return;
      input::Later([mirror, hwnd] {
        if (Mirror::Entry* e = mirror->Find(hwnd)) {
          if (GtkComboBox* c = ToolkitCombo(e->window)) gtk_combo_box_popdown(c);
        }
        if (input::Reachable(hwnd)) SendMessageA(hwnd, CB_SHOWDROPDOWN, TRUE, 0);
        mirror->Touch(hwnd);
      });
      return;
    }
    // Closed: a pick the toolkit reports with it closes our list with the
    // pick (the toolkit reports the pick after the close, in the same round);
    // what is still open then closed with no pick.
    input::Later([mirror, hwnd] {
      input::Later([mirror, hwnd] {
        input::CancelComboList(hwnd);
        mirror->Touch(hwnd);
      });
    });
  }
};

HWND Mirror::ComboOf(GtkWidget* widget) const {
  if (!widget) return nullptr;
  for (const auto& [hwnd, e] : entries_) {
    if (e->view.kind == Kind::kComboBox && e->window && e->window->GetHandle() == widget) return hwnd;
  }
  return nullptr;
}

void Mirror::OpenListByPress(HWND hwnd, GdkEvent* press) {
  // Our control takes the click: its list opens (its parent filling it) or,
  // open already, closes. The toolkit then takes the press itself when it
  // opens its list (ShowComboLists).
  if (list_press_) gdk_event_free(list_press_);
  list_press_ = input::PressComboArrow(hwnd) ? press : nullptr;
  list_press_for_ = hwnd;
  if (!list_press_) gdk_event_free(press);
  Touch(hwnd);
}

void Mirror::WatchComboList(Entry& e) {
  GtkComboBox* combo = ToolkitCombo(e.window);
  if (!combo) return;
  g_signal_connect(combo, "notify::popup-shown", G_CALLBACK(&ComboListHooks::OnListShown), this);
  // The focus stays with our control's widget when the arrow is pressed.
  gtk_widget_set_focus_on_click(GTK_WIDGET(combo), FALSE);
  // The arrow takes a click while the list is empty: the toolkit's would
  // not (it greys an empty list's arrow), yet our control's parent fills
  // the list as it opens.
  gtk_combo_box_set_button_sensitivity(combo, GTK_SENSITIVITY_ON);
  if (GtkWidget* button = ToggleOf(combo))
    g_signal_connect(button, "event", G_CALLBACK(&ComboListHooks::OnButtonEvent), this);
  WheelToParentUnlessFocused(e);
}

void Mirror::UnwatchComboList(Entry& e) {
  GtkComboBox* combo = ToolkitCombo(e.window);
  if (!combo) return;
  g_signal_handlers_disconnect_by_data(combo, this);
  if (GtkWidget* button = ToggleOf(combo)) g_signal_handlers_disconnect_by_data(button, this);
}

void Mirror::ShowComboLists() {
  for (const auto& [hwnd, e] : entries_) {
    if (e->view.kind != Kind::kComboBox) continue;
    GtkComboBox* combo = ToolkitCombo(e->window);
    if (!combo) continue;
    const bool shown = ListShown(combo);
    if (!e->view.dropped && shown) {
      gtk_combo_box_popdown(combo);
    } else if (e->view.dropped && !shown && e->window->IsShownOnScreen()) {
      if (GrabPending()) {
        SettleSoon();
        continue;
      }
      OpenToolkitList(hwnd, combo);
    }
  }
  if (list_press_ && !(Find(list_press_for_) && Find(list_press_for_)->view.dropped)) {
    gdk_event_free(list_press_);
    list_press_ = nullptr;
  }
}

void Mirror::OpenToolkitList(HWND hwnd, GtkComboBox* combo) {
  // Opened by a press on the arrow: the toolkit takes that press as any,
  // and places its list by it (and keeps it open as the button comes up).
  if (list_press_ && list_press_for_ == hwnd) {
    GdkEvent* press = std::exchange(list_press_, nullptr);
    replaying_ = true;
    gtk_main_do_event(press);
    replaying_ = false;
    gdk_event_free(press);
    if (ListShown(combo)) return FitToolkitList(combo);
  }
  // Opened by a key: the toolkit places its list by that key.
  if (keys_.ReplayListKey([combo] { gtk_combo_box_popup(combo); }) && ListShown(combo))
    return FitToolkitList(combo);
  // Opened by the program: by no input (the toolkit warns of it).
  gtk_combo_box_popup(combo);
  FitToolkitList(combo);
}

namespace {

// Keeps the open toolkit list of `combo` to at most kMostVisibleItems items
// (the toolkit sizes it again as its model changes); false when it shows
// no more than those.
bool BoundToolkitList(GtkComboBox* combo) {
  GtkWidget* list = PopupList(combo);
  GtkWidget* scrolled = list ? gtk_widget_get_parent(list) : nullptr;
  GtkWidget* popup = list ? gtk_widget_get_toplevel(list) : nullptr;
  GtkTreeModel* model = gtk_combo_box_get_model(combo);
  if (!scrolled || !GTK_IS_SCROLLED_WINDOW(scrolled) || !GTK_IS_WINDOW(popup) || !model) return false;
  const int count = gtk_tree_model_iter_n_children(model, nullptr);
  if (count <= kMostVisibleItems) return false;
  GtkRequisition natural{};
  gtk_widget_get_preferred_size(list, nullptr, &natural);
  const int height = natural.height / count * kMostVisibleItems;
  // The toolkit sizes its list by a size request: it may show another
  // size still, or already.
  int width = 0, shown_height = 0, asked_width = -1, asked_height = -1;
  gtk_window_get_size(GTK_WINDOW(popup), &width, &shown_height);
  gtk_widget_get_size_request(popup, &asked_width, &asked_height);
  if (asked_width > 0) width = asked_width;
  if (height <= 0 || (shown_height <= height && asked_height <= height)) return true;
  GtkPolicyType across = GTK_POLICY_NEVER;
  gtk_scrolled_window_get_policy(GTK_SCROLLED_WINDOW(scrolled), &across, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), across, GTK_POLICY_AUTOMATIC);
  gtk_widget_set_size_request(popup, width, height);
  gtk_window_resize(GTK_WINDOW(popup), width, height);
  // A list above the box keeps its bottom at the box's top.
  int x = 0, y = 0, box_x = 0, box_y = 0;
  gtk_window_get_position(GTK_WINDOW(popup), &x, &y);
  if (GdkWindow* box = gtk_widget_get_window(GTK_WIDGET(combo))) {
    GtkAllocation a;
    gtk_widget_get_allocation(GTK_WIDGET(combo), &a);
    gdk_window_get_origin(box, &box_x, &box_y);
    if (y < box_y + a.y) gtk_window_move(GTK_WINDOW(popup), x, box_y + a.y - height);
  }
  return true;
}

// The toolkit asks for another size of its open list (the combo box was
// laid out again): bounded again before it shows so.
void OnPopupSizeAsked(GObject*, GParamSpec*, gpointer combo) {
  auto* box = static_cast<GtkComboBox*>(combo);
  if (ListShown(box)) BoundToolkitList(box);
}

}  // namespace

void Mirror::FitToolkitList(GtkComboBox* combo) {
  GtkWidget* list = PopupList(combo);
  if (!list) return;
  ShowNativeScrollBars(gtk_widget_get_parent(list));
  GtkWidget* popup = gtk_widget_get_toplevel(list);
  static const char kKey[] = "kt-bounded";
  if (GTK_IS_WINDOW(popup) && !g_object_get_data(G_OBJECT(popup), kKey)) {
    g_object_set_data(G_OBJECT(popup), kKey, popup);
    g_signal_connect(popup, "notify::height-request", G_CALLBACK(&OnPopupSizeAsked), combo);
  }
  if (!BoundToolkitList(combo)) return;
  // The selected item in view.
  if (const int active = gtk_combo_box_get_active(combo); active >= 0) {
    GtkTreePath* path = gtk_tree_path_new_from_indices(active, -1);
    gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(list), path, nullptr, FALSE, 0, 0);
    gtk_tree_path_free(path);
  }
}

void Mirror::SettleSoon() {
  if (settle_wake_) return;
  settle_wake_ = g_timeout_add(
      kGrabSettleMs,
      [](gpointer self) -> gboolean {
        static_cast<Mirror*>(self)->settle_wake_ = 0;
        return G_SOURCE_REMOVE;
      },
      this);
}

GtkWidget* Mirror::ComboListScroller(const Entry& e) const {
  GtkComboBox* combo = ToolkitCombo(e.window);
  GtkWidget* list = combo && ListShown(combo) ? PopupList(combo) : nullptr;
  return list ? gtk_widget_get_parent(list) : nullptr;
}

bool Mirror::ComboListShown(const Entry& e, std::vector<StateReport::Window::ListItem>* items) const {
  GtkComboBox* combo = ToolkitCombo(e.window);
  if (!combo || !ListShown(combo)) return false;
  // The toolkit's list as the person sees it: the items in view, with their
  // texts in the toolkit's model.
  GtkTreeModel* model = gtk_combo_box_get_model(combo);
  if (!model || gtk_tree_model_get_n_columns(model) < 1 ||
      gtk_tree_model_get_column_type(model, 0) != G_TYPE_STRING)
    return true;
  ItemsInView(
      PopupList(combo),
      [model](int index) {
        GtkTreeIter iter;
        gchar* text = nullptr;
        if (gtk_tree_model_iter_nth_child(model, &iter, nullptr, index))
          gtk_tree_model_get(model, &iter, 0, &text, -1);
        std::string out = text ? text : "";
        g_free(text);
        return out;
      },
      items);
  return true;
}

}  // namespace kt::display
