// Scroll bars on the screen. A window the display draws itself (a list view,
// a window of the program's own class) keeps its scroll position: its bar
// (SetScrollInfo) shows as a toolkit scroll bar in the room the bar takes
// from its client area, and the person's use of that bar (an arrow, the
// trough, the thumb dragged) goes back as WM_VSCROLL, a turn of the wheel
// as WM_MOUSEWHEEL; the window moves and repaints, and the bar shows its
// new position. The toolkit's own scrolling widgets (a list box, a
// multi-line edit, a combo box's list) scroll themselves: their bars show
// whenever their content is longer than their window, not only while the
// pointer is over them.
#include <gtk/gtk.h>
#include <wx/scrolbar.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "mirror.h"
#include "native_look.h"
#include "replay_panel.h"
#include "scroll_input.h"
#include "win32/messages.h"
#include "win32/scroll_bar.h"

namespace kt::display {
namespace {

// The toolkit's bar requests as the window's.
struct Request {
  wxEventTypeTag<wxScrollEvent> type;
  WORD request;
};

// Where the bar of `v` lies in its panel: beside the client area, in the
// room the bar took from it.
wxRect BarRect(const WindowView& v) {
  const int left = static_cast<int>(v.client_origin.x - v.snap.window_rect.left);
  const int top = static_cast<int>(v.client_origin.y - v.snap.window_rect.top);
  return wxRect(left + static_cast<int>(v.snap.client_rect.right), top, GetSystemMetrics(SM_CXVSCROLL),
                std::max(1, static_cast<int>(v.snap.client_rect.bottom)));
}

// A click on an arrow of a toolkit scroll bar moves one step, and holding
// it repeats the step (after kArrowDelayMs, every kArrowRepeatMs), as on
// Windows; the toolkit's own arrows glide by a fraction of a step each
// frame, so that a click barely moves. The rest of the bar (the thumb, the
// trough) stays the toolkit's.
constexpr guint kArrowDelayMs = 400;
constexpr guint kArrowRepeatMs = 50;

class ArrowClicks {
 public:
  using Step = std::function<void(int direction)>;  // -1: up, +1: down

  // Takes the arrow clicks of the vertical scroll bar `bar` for as long as it lives.
  static void Attach(GtkWidget* bar, Step step) {
    if (!bar || !GTK_IS_SCROLLBAR(bar) || g_object_get_data(G_OBJECT(bar), kKey)) return;
    auto* self = new ArrowClicks(bar, std::move(step));
    g_object_set_data_full(G_OBJECT(bar), kKey, self,
                           [](gpointer p) { delete static_cast<ArrowClicks*>(p); });
  }

 private:
  static constexpr char kKey[] = "kt-arrow-clicks";

  ArrowClicks(GtkWidget* bar, Step step) : bar_(bar), step_(std::move(step)) {
    // Ahead of the bar's own press gesture, which takes what this one leaves.
    press_ = gtk_gesture_multi_press_new(bar);
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(press_), GDK_BUTTON_PRIMARY);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(press_), GTK_PHASE_CAPTURE);
    g_signal_connect(press_, "pressed", G_CALLBACK(&ArrowClicks::OnPressed), this);
    g_signal_connect(press_, "released", G_CALLBACK(&ArrowClicks::OnEnded), this);
    g_signal_connect(press_, "cancel", G_CALLBACK(&ArrowClicks::OnCancelled), this);
  }
  ~ArrowClicks() {
    Stop();
    g_signal_handlers_disconnect_by_data(press_, this);
    g_object_unref(press_);
  }

  // -1 at the up arrow, +1 at the down arrow, else 0 (`x`, `y` in the bar's
  // co-ordinates; its arrows lie at the ends of its range).
  int ArrowAt(double x, double y) const {
    if (gtk_orientable_get_orientation(GTK_ORIENTABLE(bar_)) != GTK_ORIENTATION_VERTICAL) return 0;
    GdkRectangle range{};
    gtk_range_get_range_rect(GTK_RANGE(bar_), &range);
    if (x < range.x || x >= range.x + range.width || y < range.y || y >= range.y + range.height) return 0;
    if (y < range.y + kScrollArrow) return -1;
    if (y >= range.y + range.height - kScrollArrow) return 1;
    return 0;
  }

  static void OnPressed(GtkGestureMultiPress* gesture, gint presses, gdouble x, gdouble y, gpointer data) {
    auto* self = static_cast<ArrowClicks*>(data);
    const int direction = self->ArrowAt(x, y);
    if (direction == 0) {
      gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_DENIED);
      return;
    }
    gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
    (void)presses;  // a double click steps twice, once for each press
    self->Stop();
    self->direction_ = direction;
    self->step_(direction);
    self->timer_ = g_timeout_add(kArrowDelayMs, &ArrowClicks::Repeat, self);
  }
  static void OnEnded(GtkGestureMultiPress*, gint, gdouble, gdouble, gpointer data) {
    static_cast<ArrowClicks*>(data)->Stop();
  }
  static void OnCancelled(GtkGesture*, GdkEventSequence*, gpointer data) {
    static_cast<ArrowClicks*>(data)->Stop();
  }

  static gboolean Repeat(gpointer data) {
    auto* self = static_cast<ArrowClicks*>(data);
    if (self->direction_ == 0) {
      self->timer_ = 0;
      return G_SOURCE_REMOVE;
    }
    self->step_(self->direction_);
    if (!self->repeating_) {
      self->repeating_ = true;
      self->timer_ = g_timeout_add(kArrowRepeatMs, &ArrowClicks::Repeat, self);
      return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
  }

  void Stop() {
    if (timer_) g_source_remove(timer_);
    timer_ = 0;
    direction_ = 0;
    repeating_ = false;
  }

  GtkWidget* bar_;
  Step step_;
  GtkGesture* press_ = nullptr;
  int direction_ = 0;
  bool repeating_ = false;
  guint timer_ = 0;
};

// A step of the toolkit's own scrolling widget: its adjustment's.
void StepAdjustment(GtkAdjustment* adjustment, int direction) {
  const double last = gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_page_size(adjustment);
  const double value =
      gtk_adjustment_get_value(adjustment) + direction * gtk_adjustment_get_step_increment(adjustment);
  gtk_adjustment_set_value(adjustment, std::clamp(value, gtk_adjustment_get_lower(adjustment), last));
}

}  // namespace

void Mirror::ShowScrollBar(Entry& e, const WindowView& now) {
  if (!e.canvas || e.frame) return;
  if (!now.snap.vscroll_shown) {
    if (e.vbar && e.vbar->IsShown()) e.vbar->Hide();
    e.thumb_held = false;
    return;
  }
  const HWND hwnd = e.hwnd;
  if (!e.vbar) {
    const wxRect r = BarRect(now);
    e.vbar = new wxScrollBar(e.canvas, wxID_ANY, r.GetPosition(), r.GetSize(), wxSB_VERTICAL);
    const Request requests[] = {
        {wxEVT_SCROLL_LINEUP, SB_LINEUP},
        {wxEVT_SCROLL_LINEDOWN, SB_LINEDOWN},
        {wxEVT_SCROLL_PAGEUP, SB_PAGEUP},
        {wxEVT_SCROLL_PAGEDOWN, SB_PAGEDOWN},
        {wxEVT_SCROLL_TOP, SB_TOP},
        {wxEVT_SCROLL_BOTTOM, SB_BOTTOM},
        {wxEVT_SCROLL_THUMBTRACK, SB_THUMBTRACK},
        {wxEVT_SCROLL_THUMBRELEASE, SB_THUMBPOSITION},
        {wxEVT_SCROLL_CHANGED, SB_ENDSCROLL},
    };
    for (const auto& [type, request] : requests) {
      e.vbar->Bind(type, [this, hwnd, request](wxScrollEvent& ev) {
        if (syncing_) return;
        Entry* now = Find(hwnd);
        if (!now) return;
        if (request == SB_THUMBTRACK) now->thumb_held = true;
        if (request == SB_THUMBPOSITION || request == SB_ENDSCROLL) now->thumb_held = false;
        input::ScrollBar(hwnd, request, ev.GetPosition() + now->view.snap.vscroll_min);
      });
    }
    ArrowClicks::Attach(static_cast<GtkWidget*>(e.vbar->GetHandle()), [this, hwnd](int direction) {
      if (!syncing_) input::ScrollBar(hwnd, direction < 0 ? SB_LINEUP : SB_LINEDOWN, 0);
    });
    // The wheel over the bar turns the window's rows as over the window.
    e.vbar->Bind(wxEVT_MOUSEWHEEL, [hwnd, bar = e.vbar](wxMouseEvent& ev) { input::Wheel(hwnd, *bar, ev); });
  }
  const wxRect r = BarRect(now);
  if (e.vbar->GetRect() != r) e.vbar->SetSize(r);
  const int range = now.snap.vscroll_max - now.snap.vscroll_min + 1;
  const int page = std::max(1, static_cast<int>(now.snap.vscroll_page));
  // A drag cut short (a menu or a box that took the pointer) ends without a
  // drop: the bar follows the window again.
  if (e.thumb_held) {
    GtkWidget* grab = gtk_grab_get_current();
    if (grab && grab != static_cast<GtkWidget*>(e.vbar->GetHandle())) e.thumb_held = false;
  }
  // While the person holds the thumb it stays under the mouse, where the
  // window may not have caught up yet; the drop says where it lands.
  const int position =
      e.thumb_held ? e.vbar->GetThumbPosition() : now.snap.vscroll_pos - now.snap.vscroll_min;
  if (e.vbar->GetRange() != range || e.vbar->GetThumbSize() != page || e.vbar->GetPageSize() != page ||
      e.vbar->GetThumbPosition() != position)
    e.vbar->SetScrollbar(position, page, range, page);
  if (!e.vbar->IsShown()) e.vbar->Show();
}

void Mirror::ShowNativeScrollBars(GtkWidget* scrolled) {
  if (!scrolled || !GTK_IS_SCROLLED_WINDOW(scrolled)) return;
  // The toolkit's bars otherwise show only while the pointer moves over
  // the widget: a person would not see that there is more.
  gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scrolled), FALSE);
  GtkAdjustment* adjustment = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scrolled));
  ArrowClicks::Attach(gtk_scrolled_window_get_vscrollbar(GTK_SCROLLED_WINDOW(scrolled)),
                      [adjustment](int direction) { StepAdjustment(adjustment, direction); });
}

void Mirror::WheelToParentUnlessFocused(Entry& e) {
  if (!e.window) return;
  e.window->Bind(wxEVT_MOUSEWHEEL, [hwnd = e.hwnd, box = e.window](wxMouseEvent& ev) {
    const HWND focus = GetFocus();
    const HWND parent = GetParent(hwnd);
    if (ev.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || !parent ||
        (focus && (focus == hwnd || IsChild(hwnd, focus)))) {
      ev.Skip();
      return;
    }
    input::Wheel(parent, *box, ev);
  });
}

void Mirror::ReportScrollBar(const Entry& e, StateReport::Window* w) const {
  if (e.vbar) {
    if (!e.vbar->IsShownOnScreen()) return;
    const wxRect r = e.vbar->GetScreenRect();
    w->scroll_bar = {r.x, r.y, r.width, r.height};
    w->scroll_position = e.vbar->GetThumbPosition();
    w->scroll_page = e.vbar->GetThumbSize();
    w->scroll_range = e.vbar->GetRange();
    return;
  }
  // A combo box's: its open list's.
  GtkWidget* widget = e.view.kind == Kind::kComboBox ? ComboListScroller(e)
                      : e.window                     ? static_cast<GtkWidget*>(e.window->GetHandle())
                                                     : nullptr;
  if (!widget || !GTK_IS_SCROLLED_WINDOW(widget)) return;
  GtkScrolledWindow* scrolled = GTK_SCROLLED_WINDOW(widget);
  GtkWidget* bar = gtk_scrolled_window_get_vscrollbar(scrolled);
  GdkWindow* window = bar ? gtk_widget_get_window(bar) : nullptr;
  if (!window || !gtk_widget_get_mapped(bar) || !gtk_widget_get_child_visible(bar)) return;
  GtkAllocation a;
  gtk_widget_get_allocation(bar, &a);
  int x = 0, y = 0;
  gdk_window_get_origin(window, &x, &y);
  GtkAdjustment* adjustment = gtk_scrolled_window_get_vadjustment(scrolled);
  w->scroll_bar = {x + a.x, y + a.y, a.width, a.height};
  w->scroll_position = static_cast<int>(gtk_adjustment_get_value(adjustment));
  w->scroll_page = static_cast<int>(gtk_adjustment_get_page_size(adjustment));
  w->scroll_range =
      static_cast<int>(gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_lower(adjustment));
}

void Mirror::ItemsInView(GtkWidget* list, const std::function<std::string(int)>& text,
                         std::vector<StateReport::Window::ListItem>* items) {
  if (!list || !GTK_IS_TREE_VIEW(list) || !gtk_widget_get_mapped(list)) return;
  GtkTreeView* view = GTK_TREE_VIEW(list);
  GdkWindow* rows = gtk_tree_view_get_bin_window(view);
  GtkTreePath* first = nullptr;
  GtkTreePath* last = nullptr;
  if (!rows || !gtk_tree_view_get_visible_range(view, &first, &last)) return;
  const int from = gtk_tree_path_get_indices(first)[0];
  const int to = gtk_tree_path_get_indices(last)[0];
  gtk_tree_path_free(first);
  gtk_tree_path_free(last);
  // Each item's place on the screen, cut to what the list shows of its rows.
  int x = 0, y = 0;
  gdk_window_get_origin(rows, &x, &y);
  GdkRectangle visible{};
  gtk_tree_view_get_visible_rect(view, &visible);
  gtk_tree_view_convert_tree_to_bin_window_coords(view, visible.x, visible.y, &visible.x, &visible.y);
  const GdkRectangle shown{x + visible.x, y + visible.y, visible.width, visible.height};
  for (int index = from; index <= to; ++index) {
    GtkTreePath* path = gtk_tree_path_new_from_indices(index, -1);
    GdkRectangle area{};
    gtk_tree_view_get_background_area(view, path, nullptr, &area);
    gtk_tree_path_free(path);
    // A row spans the list (its area's width is a column's).
    GdkRectangle box{x, y + area.y, gdk_window_get_width(rows), area.height};
    if (!gdk_rectangle_intersect(&box, &shown, &box)) continue;
    items->push_back({{box.x, box.y, box.width, box.height}, text(index)});
  }
}

}  // namespace kt::display
