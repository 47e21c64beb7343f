// How the frames stack on the screen. The window system marks a top-level
// window each time it comes to the top (shown, activated, made the
// foreground, brought to the top); the mirror stacks each owner's group
// together, ordered by the latest mark in it, with owned frames above their
// owners at every level, and open message boxes above all. With no window
// manager (a bare X server) that order is the X stacking itself; under one,
// each frame is also transient for its owner's frame, which the manager
// keeps above it.
//
// The program making a frame the foreground window brings that frame's
// group above every window on the screen, other programs' too, whether or
// not its active window changed: a companion's request to come to the front
// arrives while the program's own window is active and underneath another
// program's.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/frame.h>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

#include "mirror.h"
#include "win32/window.h"

namespace kt::display {

void Mirror::SetBoxOpen(HWND box, bool open) {
  std::erase(boxes_, box);
  if (open) boxes_.push_back(box);
}

Mirror::Entry* Mirror::OwnerFrame(const Entry& e, bool shown_only) const {
  HWND owner = e.owner;
  // Owner chains are short; the bound only guards against a loop.
  for (int depth = 0; owner && depth < 64; ++depth) {
    Entry* o = Find(owner);
    if (o && o->frame && (!shown_only || o->frame->IsShown())) return o;
    owner = GetWindow(owner, GW_OWNER);
  }
  return nullptr;
}

void Mirror::SetToolkitOwner(Entry& e) {
  Entry* owner = OwnerFrame(e, false);
  const HWND want = owner ? owner->hwnd : nullptr;
  if (want == e.toolkit_owner) return;
  e.toolkit_owner = want;
  gtk_window_set_transient_for(GTK_WINDOW(e.frame->GetHandle()),
                               owner ? GTK_WINDOW(owner->frame->GetHandle()) : nullptr);
}

std::vector<HWND> Mirror::WantedStacking() const {
  // Each shown frame under the nearest shown frame up its owner chain
  // (null: a group of its own); siblings in creation order to begin with.
  std::map<HWND, std::vector<Entry*>> owned;
  std::vector<Entry*> shown;
  for (HWND hwnd : order_) {
    Entry* e = Find(hwnd);
    if (!e || !e->frame || !e->frame->IsShown()) continue;
    shown.push_back(e);
    Entry* owner = OwnerFrame(*e, true);
    owned[owner ? owner->hwnd : nullptr].push_back(e);
  }
  // A group's place is its latest raise.
  std::map<HWND, std::uint64_t> latest;
  std::function<std::uint64_t(const Entry*)> latest_in = [&](const Entry* e) {
    if (auto it = latest.find(e->hwnd); it != latest.end()) return it->second;
    std::uint64_t mark = e->raised;
    if (auto it = owned.find(e->hwnd); it != owned.end())
      for (const Entry* o : it->second) mark = std::max(mark, latest_in(o));
    return latest[e->hwnd] = mark;
  };
  std::vector<HWND> want;
  std::function<void(HWND)> stack_above = [&](HWND owner) {
    auto it = owned.find(owner);
    if (it == owned.end()) return;
    std::vector<Entry*> group = it->second;
    std::stable_sort(group.begin(), group.end(),
                     [&](const Entry* a, const Entry* b) { return latest_in(a) < latest_in(b); });
    for (const Entry* e : group) {
      want.push_back(e->hwnd);
      stack_above(e->hwnd);
    }
  };
  stack_above(nullptr);
  // Frames in an owner loop have no group: on top, as they come.
  for (const Entry* e : shown)
    if (std::find(want.begin(), want.end(), e->hwnd) == want.end()) want.push_back(e->hwnd);
  for (HWND box : boxes_) {
    auto it = std::find(want.begin(), want.end(), box);
    if (it == want.end()) continue;
    want.erase(it);
    want.push_back(box);
  }
  return want;
}

void Mirror::Present(Entry& e) {
  GtkWindow* window = GTK_WINDOW(e.frame->GetHandle());
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdk) return;
  // Stamped now: a window manager refuses a request older than the latest
  // input to another program's window (focus stealing), and the toolkit's
  // own stamp is this program's last input.
  const guint32 now = GDK_IS_X11_WINDOW(gdk) ? gdk_x11_get_server_time(gdk) : GDK_CURRENT_TIME;
  gtk_window_present_with_time(window, now);
  presented_ = e.hwnd;
}

void Mirror::Restack() {
  // An open menu (a pop-up menu, a drop-down of a menu bar, a combo box's
  // list) stays on top: the stacking follows once it closes.
  if (popup_open_) return;
  if (GtkWidget* grab = gtk_grab_get_current(); grab && GTK_IS_MENU_SHELL(grab)) return;
  for (HWND hwnd : order_) {
    Entry* e = Find(hwnd);
    if (e && e->frame) SetToolkitOwner(*e);
  }
  auto shown_now = [this](HWND hwnd) {
    return std::find(shown_now_.begin(), shown_now_.end(), hwnd) != shown_now_.end();
  };
  // The active window's frame takes the keyboard focus (and the top for now).
  const HWND active = GetActiveWindow();
  if (Entry* a = Find(active);
      a && a->frame && a->frame->IsShown() && (active != presented_ || shown_now(active))) {
    a->frame->Raise();
    presented_ = active;
    std::erase(stack_, active);
    stack_.push_back(active);
  }
  const std::vector<HWND> want = WantedStacking();
  // Raised from here up: the frames whose place changed, or the group of a
  // frame made the foreground window (its group is the latest raised, on top
  // of ours, under open message boxes only).
  std::size_t from = want.size();
  if (Entry* f = Find(std::exchange(forward_, nullptr)); f && f->frame && f->frame->IsShown()) {
    Entry* top = f;
    for (int depth = 0; depth < 64; ++depth) {
      Entry* owner = OwnerFrame(*top, true);
      if (!owner) break;
      top = owner;
    }
    if (auto at = std::find(want.begin(), want.end(), top->hwnd); at != want.end())
      from = static_cast<std::size_t>(at - want.begin());
    Entry* a = Find(active);
    Entry* focus = a && a->frame && a->frame->IsShown() ? a : f;
    for (std::size_t i = from; i < want.size(); ++i) {
      Entry* e = Find(want[i]);
      GdkWindow* window = e ? gtk_widget_get_window(e->frame->GetHandle()) : nullptr;
      if (window && e != focus && (gdk_window_get_state(window) & GDK_WINDOW_STATE_ICONIFIED))
        gtk_window_deiconify(GTK_WINDOW(e->frame->GetHandle()));
    }
    Present(*focus);
  }
  // The stacking as it is: the frames last stacked that still show, less
  // those shown since (mapped again, a frame keeps an old place).
  std::vector<HWND> now;
  for (HWND hwnd : stack_) {
    if (!shown_now(hwnd) && std::find(want.begin(), want.end(), hwnd) != want.end()) now.push_back(hwnd);
  }
  std::size_t same = 0;
  while (same < now.size() && same < want.size() && now[same] == want[same]) ++same;
  for (std::size_t i = std::min(same, from); i < want.size(); ++i) {
    Entry* e = Find(want[i]);
    if (GdkWindow* window = e ? gtk_widget_get_window(e->frame->GetHandle()) : nullptr)
      gdk_window_raise(window);
  }
  stack_ = want;
  shown_now_.clear();
}

}  // namespace kt::display
