/*
 * Keeps a toolkit copy of the UI thread's windows. Sync runs before the thread blocks: it lists
 * the thread's windows, drops entries whose window is gone, and makes or updates one Entry per
 * window it shows. A top-level window becomes a wxFrame with a ReplayPanel canvas; a control
 * becomes a canvas or native widget under a parent that has a canvas. Each Entry keeps the last
 * view read, so Update passes only what changed to the toolkit. Frames made in one catch-up are
 * shown together at its end. When TESSAROVAL_DISPLAY_STATE names a path, a report of the screen is
 * written there after each catch-up.
 */
#include "mirror.h"

#include <fcntl.h>
#include <gtk/gtk.h>
#include <strings.h>
#include <unistd.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include "display_text.h"
#include "input.h"
#include "mirror_keys.h"
#include "native_look.h"
#include "replay_panel.h"
#include "state_report.h"
#include "ui/menus.h"
#include "win32/common_controls.h"
#include "win32/list_view.h"
#include "win32/menu.h"
#include "win32/thread.h"

namespace kt::display {
namespace {

wxString Text(const std::string& text) { return DisplayText(text); }

wxSize ClientSize(const WindowView& v) {
  // The client rectangle starts at (0, 0), so right and bottom are the size; each is at least 1,
  // so a 0×0 window asks the toolkit for 1×1.
  return wxSize(std::max(1L, static_cast<long>(v.snap.client_rect.right)),
                std::max(1L, static_cast<long>(v.snap.client_rect.bottom)));
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// What a menu bar shows (texts, commands, nesting, check marks), without
// the enabled states.
void MenuShape(const std::vector<kt::ui::MenuItemSnapshot>& items, std::string* out) {
  for (const auto& item : items) {
    *out += item.separator ? "-" : item.text + "#" + std::to_string(item.id) + (item.checked ? "+" : "");
    if (item.popup) {
      *out += "{";
      MenuShape(item.items, out);
      *out += "}";
    }
    *out += ";";
  }
}

void FillMenu(wxMenu* menu, const std::vector<kt::ui::MenuItemSnapshot>& items,
              std::map<int, UINT>* commands) {
  for (const auto& item : items) {
    if (item.separator) {
      menu->AppendSeparator();
    } else if (item.popup) {
      auto* sub = new wxMenu;
      FillMenu(sub, item.items, commands);
      menu->AppendSubMenu(sub, Text(item.text));
    } else {
      // Toolkit ids follow wxID_HIGHEST in build order, one per command item: an empty map gives
      // the first item wxID_HIGHEST + 1. The map leads back to the program's command.
      const int id = wxID_HIGHEST + 1 + static_cast<int>(commands->size());
      (*commands)[id] = item.id;
      // An item is checkable only if it was checked when built; a change of check mark changes the
      // signature and rebuilds the bar.
      menu->Append(id, Text(item.text), wxString(), item.checked ? wxITEM_CHECK : wxITEM_NORMAL);
    }
  }
}

// Item states (enabled, checked) of a built menu, in the order FillMenu made it.
void ApplyStates(wxMenu* menu, const std::vector<kt::ui::MenuItemSnapshot>& items) {
  const wxMenuItemList& list = menu->GetMenuItems();
  std::size_t i = 0;
  // Walks the built items alongside the snapshot by position, which holds because FillMenu made
  // exactly one toolkit item per snapshot item, in the same order.
  for (auto node = list.GetFirst(); node && i < items.size(); node = node->GetNext(), ++i) {
    wxMenuItem* mi = node->GetData();
    const auto& item = items[i];
    if (item.popup && mi->GetSubMenu()) {
      ApplyStates(mi->GetSubMenu(), item.items);
    } else if (!item.separator) {
      // Only states that differ are set.
      if (mi->IsEnabled() != item.enabled) mi->Enable(item.enabled);
      if (mi->IsCheckable() && mi->IsChecked() != item.checked) mi->Check(item.checked);
    }
  }
}

// Where the toolkit put each title of `bar` on the screen.
std::vector<StateReport::Window::Box> TitleBoxes(wxMenuBar* bar) {
  std::vector<StateReport::Window::Box> boxes;
  GtkWidget* widget = bar->GetHandle();
  if (!widget || !GTK_IS_CONTAINER(widget)) return boxes;
  const wxPoint origin = bar->GetScreenPosition();
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* c = children; c; c = c->next) {
    GtkWidget* item = GTK_WIDGET(c->data);
    GtkAllocation a;
    gtk_widget_get_allocation(item, &a);
    int x = 0, y = 0;
    // Allocation gives the size; the position comes from translating the item's origin into the
    // bar's coordinates. An item that cannot be translated is left out.
    if (!gtk_widget_translate_coordinates(item, widget, 0, 0, &x, &y)) continue;
    boxes.push_back({origin.x + x, origin.y + y, a.width, a.height});
  }
  // gtk_container_get_children returns a new list, freed here; its widgets are not ours to free.
  g_list_free(children);
  return boxes;
}

// Where each row of the list view `v` shows on the screen, its client area
// at (x, y).
std::vector<StateReport::Window::Box> RowBoxes(const WindowView& v, int x, int y) {
  std::vector<StateReport::Window::Box> boxes;
  for (std::size_t i = 0; i < v.rows.size(); ++i) {
    RECT r{};
    r.left = LVIR_BOUNDS;
    // Stops at the first row the control gives no rectangle for, so the boxes always match rows
    // from the top.
    if (!SendMessageA(v.snap.hwnd, LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r))) break;
    boxes.push_back({x + r.left, y + r.top, r.right - r.left, r.bottom - r.top});
  }
  return boxes;
}

}  // namespace

Mirror::Mirror() {
  if (const char* path = std::getenv("TESSAROVAL_DISPLAY_STATE"); path && *path) state_path_ = path;
  if (const char* fd = std::getenv("TESSAROVAL_FIRST_PAINT_FD"); fd && *fd) {
    char* end = nullptr;
    const long n = std::strtol(fd, &end, 10);
    // Only a whole decimal number above 2 (not stdin, stdout or stderr), below 1024 and naming an
    // open descriptor: "7" is taken, "7x" is not.
    if (end && *end == '\0' && n > 2 && n < 1024 && fcntl(static_cast<int>(n), F_GETFD) >= 0)
      first_paint_fd_ = static_cast<int>(n);
  }
}

Mirror::~Mirror() {
  // The toolkit's widgets may outlive the mirror (their frames go at the
  // toolkit's next idle time): its signals no longer reach it.
  for (const auto& [hwnd, e] : entries_) UnwatchComboList(*e);
  if (settle_wake_) g_source_remove(settle_wake_);
  if (list_press_) gdk_event_free(list_press_);
  // Frames are destroyed in the reverse of the order they were made.
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
    Entry* e = Find(*it);
    if (e && e->frame) e->frame->Destroy();
  }
  entries_.clear();
  if (first_paint_fd_ >= 0) close(first_paint_fd_);
}

Mirror::Entry* Mirror::Find(HWND hwnd) const {
  auto it = entries_.find(hwnd);
  return it == entries_.end() ? nullptr : it->second.get();
}

void Mirror::Touch(HWND hwnd) {
  // A stale entry is updated at the next catch-up even if its look compares equal.
  if (Entry* e = Find(hwnd)) e->stale = true;
}

const Mirror::Entry& Mirror::FrameEntry(const Entry& e) {
  const Entry* top = &e;
  while (top->parent) top = top->parent;
  return *top;
}

wxFrame* Mirror::FrameOf(HWND hwnd) const {
  Entry* e = Find(hwnd);
  // Null for a hidden frame as well as for an unknown window.
  return e && e->frame && e->frame->IsShown() ? e->frame : nullptr;
}

void Mirror::Sync() {
  // Reading a control may run the program's code (a list asking its parent
  // for a row's text), which may wait for messages again: one catch-up at a time.
  if (syncing_) return;
  syncing_ = true;
  std::vector<HWND> made_frames;
  const std::vector<HWND> live = kt::ui::ListWindows(GetCurrentThreadId());
  const std::set<HWND> alive(live.begin(), live.end());
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
    // Remove also erases a window's descendants, so the Find check skips those already gone.
    if (!alive.count(*it) && Find(*it)) Remove(*it);
  }
  // Drops the erased handles from the creation order.
  order_.erase(std::remove_if(order_.begin(), order_.end(), [&](HWND h) { return !Find(h); }), order_.end());
  for (HWND hwnd : live) {
    WindowView now;
    if (!ReadWindow(hwnd, &now)) continue;
    if (now.kind == Kind::kNone) continue;
    if (Entry* e = Find(hwnd)) {
      // A password edit and a plain one are different widgets, so a change of password flag makes
      // the widget again.
      if (e->view.kind == Kind::kEdit && now.kind == Kind::kEdit && e->view.password != now.password) {
        Remake(*e, now);
        continue;
      }
      e->owner = now.snap.owner;
      e->raised = now.snap.raised;
      // A change in being brought to the foreground is handed to forward_.
      if (e->frame && e->foregrounded != now.snap.foregrounded) forward_ = hwnd;
      e->foregrounded = now.snap.foregrounded;
      if (e->stale || !SameLook(e->view, now)) Update(*e, now, false);
      e->stale = false;
      continue;
    }
    Entry* parent = nullptr;
    if (now.kind == Kind::kFrame) {
      // A hidden frame is not made yet; Sync makes it on the first catch-up that finds it visible.
      if (!now.snap.visible) continue;  // made when first shown
    } else {
      parent = Find(now.snap.parent);
      // A parent with no canvas is a native widget, whose inside the toolkit draws itself.
      if (!parent || !parent->canvas) continue;  // the inside of a native control
      // A frame's hidden controls are made once its first paint is on the
      // screen: they show nothing, and making them would only delay it.
      if (!now.snap.visible && !FrameEntry(*parent).on_screen) continue;
    }
    auto entry = std::make_unique<Entry>();
    entry->hwnd = hwnd;
    entry->parent = parent;
    entry->view = now;
    entry->owner = now.snap.owner;
    entry->raised = now.snap.raised;
    entry->foregrounded = now.snap.foregrounded;
    Entry& e = *entry;
    // The entry is stored before Create, so callbacks made while creating it find it.
    entries_[hwnd] = std::move(entry);
    order_.push_back(hwnd);
    Create(e);
    Update(e, now, true);
    if (e.frame) made_frames.push_back(hwnd);
  }
  for (HWND hwnd : made_frames) {
    // Found again, because making later windows may have removed the frame.
    if (Entry* e = Find(hwnd)) ShowFrame(*e, e->view);
  }
  // The order matters: shown frames and focus changes fill shown_now_, which Restack then places.
  SyncFocus();
  Restack();
  ShowComboLists();
  tray_.Sync();
  if (!state_path_.empty()) WriteState();
  syncing_ = false;
}

void Mirror::Create(Entry& e) {
  if (e.view.kind == Kind::kFrame)
    CreateFrame(e);
  else
    CreateControl(e);
}

void Mirror::CreateFrame(Entry& e) {
  const HWND hwnd = e.hwnd;
  const WindowView& v = e.view;
  long style = wxFRAME_NO_TASKBAR | wxBORDER_SIMPLE;
  // A captioned window gets a title bar with close box; one without is a plain bordered frame kept
  // off the taskbar.
  if (v.snap.style & WS_CAPTION) style = wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU;
  if (v.snap.style & WS_THICKFRAME) style |= wxRESIZE_BORDER;
  if (v.snap.style & WS_MINIMIZEBOX) style |= wxMINIMIZE_BOX;
  auto* frame = new wxFrame(nullptr, wxID_ANY, Text(v.snap.text),
                            wxPoint(v.snap.window_rect.left, v.snap.window_rect.top), wxDefaultSize, style);
  e.frame = frame;
  e.window = frame;
  e.canvas = new ReplayPanel(frame, hwnd, wxPoint(0, 0), ClientSize(v));
  // The first paint lets the frame's hidden controls be made, and tells the waiting process once
  // through the descriptor, which is then closed; a failed write is ignored.
  e.canvas->OnFirstPaint([this, hwnd] {
    if (Entry* now = Find(hwnd)) now->on_screen = true;
    if (first_paint_fd_ < 0) return;
    static const char kPainted[] = "painted\n";
    if (write(first_paint_fd_, kPainted, sizeof kPainted - 1) < 0) {
    }
    close(first_paint_fd_);
    first_paint_fd_ = -1;
  });
  frame->Bind(wxEVT_CLOSE_WINDOW, [hwnd](wxCloseEvent& ev) {
    // The window manager's close box is the system menu's Close; our window
    // decides, and the mirror goes when the window does.
    if (ev.CanVeto()) ev.Veto();
    input::Close(hwnd);
  });
  frame->Bind(wxEVT_MENU, [this, hwnd](wxCommandEvent& ev) {
    Entry* now = Find(hwnd);
    if (!now) return;
    auto it = now->menu_commands.find(ev.GetId());
    if (it == now->menu_commands.end()) return;
    const UINT command = it->second;
    // Deferred, so the program's command never runs inside the toolkit's menu handler.
    input::Later([hwnd, command] { input::PickMenuCommand(hwnd, command); });
  });
  frame->Bind(wxEVT_MENU_CLOSE, [this](wxMenuEvent& ev) {
    // The report is written only if a tracked drop-down really closed.
    if (open_menus_.erase(ev.GetMenu()) && !state_path_.empty()) WriteState();
  });
  frame->Bind(wxEVT_MENU_OPEN, [this, hwnd](wxMenuEvent& ev) {
    // Pop-up menus are not counted among open menus.
    if (!ev.IsPopup()) open_menus_.insert(ev.GetMenu());
    // The program brings its items up to date, then they show so.
    HMENU bar = GetMenu(hwnd);
    if (!bar) {
      if (!state_path_.empty()) WriteState();
      return;
    }
    // WM_INITMENU, then WM_INITMENUPOPUP for each drop-down with its position, before the bar is
    // read again.
    SendMessageA(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
      if (HMENU sub = GetSubMenu(bar, i))
        SendMessageA(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(i, 0));
    }
    if (Entry* now = Find(hwnd)) UpdateMenuBar(*now);
    if (!state_path_.empty()) WriteState();
  });
  keys_.RouteKeys(frame);
  keys_.RouteCharacters(e.canvas);
}

void Mirror::UpdateMenuBar(Entry& e) {
  kt::ui::MenuSnapshot menu;
  HMENU bar = GetMenu(e.hwnd);
  if (!bar || !kt::ui::GetMenuSnapshot(bar, &menu)) {
    if (e.frame->GetMenuBar()) {
      // The bar took room from the frame, so the signature is cleared and the client size set
      // again.
      e.frame->SetMenuBar(nullptr);
      e.menu_signature.clear();
      e.frame->SetClientSize(ClientSize(e.view));
    }
    return;
  }
  std::string shape;
  MenuShape(menu.items, &shape);
  if (shape != e.menu_signature) {
    e.menu_commands.clear();
    auto* menubar = new wxMenuBar;
    for (const auto& item : menu.items) {
      auto* sub = new wxMenu;
      FillMenu(sub, item.items, &e.menu_commands);
      menubar->Append(sub, Text(item.text));
    }
    wxMenuBar* old = e.frame->GetMenuBar();
    e.frame->SetMenuBar(menubar);
    // The old bar is deleted only after the frame holds the new one.
    delete old;
    open_menus_.clear();  // the old drop-downs are gone with their bar
    e.menu_signature = shape;
    e.frame->SetClientSize(ClientSize(e.view));
  }
  wxMenuBar* menubar = e.frame->GetMenuBar();
  for (std::size_t i = 0; i < menu.items.size() && i < menubar->GetMenuCount(); ++i) {
    ApplyStates(menubar->GetMenu(i), menu.items[i].items);
    // Titles are greyed through EnableTop, as ApplyStates only covers items inside drop-downs.
    if (menubar->IsEnabledTop(i) != menu.items[i].enabled) menubar->EnableTop(i, menu.items[i].enabled);
  }
}

void Mirror::TakePicture(Entry& e) {
  e.canvas->SetPicture(kt::ui::DrawnOps(e.hwnd));
  // The drawn operations are cleared once the canvas has them.
  kt::ui::ClearDrawnOps(e.hwnd);
}

void Mirror::Update(Entry& e, const WindowView& now, bool fresh) {
  const WindowView& was = e.view;
  if (e.frame) {
    if (fresh || was.snap.text != now.snap.text) e.frame->SetTitle(Text(now.snap.text));
    UpdateMenuBar(e);
    if (fresh || !SameRect(was.snap.window_rect, now.snap.window_rect) ||
        !SameRect(was.snap.client_rect, now.snap.client_rect)) {
      // The frame moves by the window rectangle but is sized by the client area, leaving its
      // decorations to the window manager.
      e.frame->Move(now.snap.window_rect.left, now.snap.window_rect.top);
      e.frame->SetClientSize(ClientSize(now));
    }
    // A new frame shows once this catch-up has made its controls: the
    // toolkit then sets them all up in one go rather than one by one.
    if (!fresh) ShowFrame(e, now);
  } else {
    if (fresh || !SameRect(was.snap.window_rect, now.snap.window_rect) ||
        was.client_origin.x != now.client_origin.x || was.client_origin.y != now.client_origin.y) {
      const WindowView& parent = e.parent->view;
      // A combo box's rectangle includes its dropped list; the toolkit's
      // closed box keeps its own height.
      const int height =
          now.kind == Kind::kComboBox
              ? e.window->GetBestSize().y
              : std::max(1, static_cast<int>(now.snap.window_rect.bottom - now.snap.window_rect.top));
      // Children are placed relative to the parent's client origin: window left 120 under an
      // origin at 100 gives x 20.
      e.window->SetSize(now.snap.window_rect.left - parent.client_origin.x,
                        now.snap.window_rect.top - parent.client_origin.y,
                        std::max(1, static_cast<int>(now.snap.window_rect.right - now.snap.window_rect.left)),
                        height);
    }
    if (e.window->IsShown() != now.snap.visible) e.window->Show(now.snap.visible);
    // A disabled child dialog does not grey its controls, as on Windows.
    if (now.kind != Kind::kPanel && e.window->IsEnabled() != now.snap.enabled)
      e.window->Enable(now.snap.enabled);
    UpdateControl(e, now, fresh);
    // The toolkit's own widgets show the window's font; a new label may be
    // a new part of the widget.
    if (!e.canvas &&
        (fresh || was.snap.text != now.snap.text || std::memcmp(&was.font, &now.font, sizeof now.font) != 0))
      FitNativeWidget(e.window, now.font);
  }
  // A new frame or a change in the paint counter takes a new picture; otherwise the canvas keeps
  // the old one and only its view changes.
  const bool repainted = fresh || now.snap.paints != was.snap.paints;
  if (e.canvas) {
    if (repainted) TakePicture(e);
    e.canvas->SetView(now);
    ShowScrollBar(e, now);
    e.canvas->Refresh();
  }
  e.view = now;
}

void Mirror::ShowFrame(Entry& e, const WindowView& now) {
  // A minimized window is hidden.
  const bool show = now.snap.visible && !now.snap.minimized;
  if (show != e.frame->IsShown()) {
    // A window manager reads the owner when the frame maps.
    if (show) SetToolkitOwner(e);
    e.frame->Show(show);
    // Where it shows in the stacking is Restack's.
    if (show) shown_now_.push_back(e.hwnd);
  }
}

void Mirror::Remake(Entry& e, const WindowView& now) {
  // The old widget goes first; CreateControl then makes one from the new view, and Update fills it
  // as new.
  e.window->Destroy();
  e.window = nullptr;
  e.view = now;
  e.stale = false;
  CreateControl(e);
  Update(e, now, true);
  // Clearing focus_ lets SyncFocus give the focus to the new widget.
  if (focus_ == e.hwnd) focus_ = nullptr;  // the new widget takes the focus again
}

void Mirror::Remove(HWND hwnd) {
  Entry* e = Find(hwnd);
  if (!e) return;
  // Its descendants' toolkit windows go with its own.
  std::vector<HWND> inside;
  // Descendants are found by climbing each entry's parent chain; their toolkit windows go with the
  // ancestor's, so only their entries are erased.
  for (const auto& [h, other] : entries_) {
    for (Entry* p = other->parent; p; p = p->parent) {
      if (p == e) {
        inside.push_back(h);
        break;
      }
    }
  }
  for (HWND h : inside) {
    UnwatchComboList(*entries_.at(h));
    entries_.erase(h);
  }
  UnwatchComboList(*e);
  if (e->frame)
    e->frame->Destroy();
  else if (e->window)
    e->window->Destroy();
  // The radio button's extra widget is not a child of the entry's window and is destroyed by
  // itself.
  if (e->radio_off) e->radio_off->Destroy();
  std::erase(stack_, hwnd);
  std::erase(shown_now_, hwnd);
  if (presented_ == hwnd) presented_ = nullptr;
  if (forward_ == hwnd) forward_ = nullptr;
  entries_.erase(hwnd);
}

void Mirror::ShowToolTip(HWND hwnd) {
  Entry* e = Find(hwnd);
  if (!e || !e->window) return;
  const std::string text = kt::ui::HoverToolTip(hwnd);
  // An empty tip removes the tooltip; an unchanged tip is not set again.
  if (text.empty()) {
    if (e->window->GetToolTip()) e->window->UnsetToolTip();
  } else if (e->window->GetToolTipText() != Text(text)) {
    e->window->SetToolTip(Text(text));
  }
}

void Mirror::SyncFocus() {
  HWND focus = GetFocus();
  // focus_ is the last focus mirrored, so the toolkit's focus is set only on a change.
  if (focus == focus_) return;
  focus_ = focus;
  if (Entry* e = Find(focus); e && e->window && e->window->IsShownOnScreen()) {
    e->window->SetFocus();
    // The toolkit raises the frame it sets the focus in: its place is
    // Restack's again.
    shown_now_.push_back(FrameEntry(*e).hwnd);
  }
}

void Mirror::WriteState() {
  StateReport report;
  report.popup_open = popup_open_;
  report.menu_open = !open_menus_.empty();
  for (HWND hwnd : order_) {
    Entry* e = Find(hwnd);
    if (!e) continue;
    wxRect r = e->window->GetScreenRect();
    // A frame reports its canvas, its client area, not the frame with decorations.
    if (e->frame) r = wxRect(e->canvas->GetScreenPosition(), e->canvas->GetSize());
    StateReport::Window w;
    w.view = &e->view;
    w.x = r.x;
    w.y = r.y;
    w.width = r.width;
    w.height = r.height;
    // A frame counts as shown once it has painted: before that, the X
    // server may not have mapped it yet.
    w.shown = e->window->IsShownOnScreen() && (!e->frame || e->canvas->painted());
    if (!e->canvas && !e->frame) NaturalSize(e->window, &w.need_width, &w.need_height);
    if (e->canvas && w.shown) {
      w.drawn = e->canvas->drawn_texts();
      const wxPoint at = e->canvas->GetScreenPosition();
      for (const wxRect& b : e->canvas->drawn_boxes())
        w.drawn_boxes.push_back({at.x + b.x, at.y + b.y, b.width, b.height});
      w.cut = e->canvas->cut_texts();
    }
    if (e->canvas && e->view.kind == Kind::kStatic && w.shown) {
      w.need_width = e->canvas->text_need().x;
      w.need_height = e->canvas->text_need().y;
    }
    if (auto* c = dynamic_cast<wxCheckBox*>(e->window)) w.shown_check = c->Get3StateValue();
    if (auto* r = dynamic_cast<wxRadioButton*>(e->window)) w.shown_check = r->GetValue() ? 1 : 0;
    wxTextEntry* entry = nullptr;
    if (e->view.kind == Kind::kEdit) {
      w.shown_password = e->window->HasFlag(wxTE_PASSWORD) ? 1 : 0;
      entry = static_cast<wxTextCtrl*>(e->window);
    }
    if (auto* combo = dynamic_cast<wxComboBox*>(e->window)) entry = combo;
    if (entry) {
      w.shown_caret = entry->GetInsertionPoint();
      entry->GetSelection(&w.shown_from, &w.shown_to);
      // Selection positions are bytes into the UTF-8 text, made into characters by measuring the
      // prefix: for "café x", byte 5 is after "café", 4 characters.
      const auto chars = [&](DWORD bytes) {
        return static_cast<long>(DisplayText(std::string_view(e->view.snap.text).substr(0, bytes)).length());
      };
      w.selection_from = chars(e->view.sel_start);
      w.selection_to = chars(e->view.sel_end);
    }
    if (auto* gauge = dynamic_cast<wxGauge*>(e->window)) w.shown_value = gauge->GetValue();
    if (e->view.kind == Kind::kComboBox && !e->canvas)
      w.list_shown = ComboListShown(*e, &w.list_items) ? 1 : 0;
    if (auto* list = dynamic_cast<wxListBox*>(e->window); list && GTK_IS_BIN(list->GetHandle())) {
      ItemsInView(
          gtk_bin_get_child(GTK_BIN(list->GetHandle())),
          [list](int i) {
            // An index past the list's end reports an empty text.
            return i < static_cast<int>(list->GetCount()) ? list->GetString(i).utf8_string() : "";
          },
          &w.list_items);
    }
    if (e->canvas && e->canvas->shown_cursor() == wxCURSOR_HAND) w.cursor = "hand";
    if (e->canvas && e->canvas->shown_cursor() == wxCURSOR_WAIT) w.cursor = "wait";
    if (!e->frame && e->window->GetToolTip()) w.tip = e->window->GetToolTipText().utf8_string();
    if (e->view.kind == Kind::kListView) w.row_boxes = RowBoxes(e->view, r.x, r.y);
    // Scroll bars, menu bars and titles are added last, for windows that have them.
    ReportScrollBar(*e, &w);
    if (e->frame && e->frame->GetMenuBar()) {
      const wxRect bar = e->frame->GetMenuBar()->GetScreenRect();
      w.menu_bar = {bar.x, bar.y, bar.width, bar.height};
      w.menu_titles = TitleBoxes(e->frame->GetMenuBar());
    }
    report.windows.push_back(w);
  }
  std::string text = report.Render();
  // Nothing is written while the report is unchanged; last_state_ changes only after a write
  // succeeds, so a failed write is tried again at the next catch-up.
  if (text == last_state_) return;
  if (WriteStateFile(state_path_, text)) last_state_ = std::move(text);
}

}  // namespace kt::display
