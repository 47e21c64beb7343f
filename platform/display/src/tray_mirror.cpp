/*
 * Mirrors the program's visible tray icons as toolkit tray icons, one wxTaskBarIcon per (owner
 * window, id) pair held in shown_. Sync creates an icon the first time a pair appears and binds
 * its mouse events to ClickTrayIcon. It sets an icon's badge and tip only when the tip changed,
 * and removes icons whose pair is gone or hidden. The destructor removes every icon still left.
 */
#include "tray_mirror.h"

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/dcmemory.h>
#include <wx/taskbar.h>

#include <set>

#include "display_text.h"
#include "win32/messages.h"
#include "win32/shellapi.h"

namespace kt::display {
namespace {

// Icons are not decoded (see the README): a plain badge stands for each.
wxBitmap Badge() {
  wxBitmap bitmap(22, 22);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(wxBrush(wxColour(32, 96, 160)));
  dc.Clear();
  dc.SetTextForeground(*wxWHITE);
  dc.DrawLabel("T", wxRect(0, 0, 22, 22), wxALIGN_CENTER);
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

}  // namespace

TrayMirror::TrayMirror() = default;

TrayMirror::~TrayMirror() {
  for (auto& [key, shown] : shown_) {
    shown.icon->RemoveIcon();
    shown.icon->Destroy();
  }
}

void TrayMirror::Sync() {
  std::set<std::pair<HWND, UINT>> wanted;
  for (const kt::ui::TrayIcon& t : kt::ui::TrayIcons()) {
    // A hidden icon is left out of wanted, so the sweep below removes its toolkit icon.
    if (t.hidden) continue;
    const auto key = std::make_pair(t.owner, t.id);
    wanted.insert(key);
    auto it = shown_.find(key);
    if (it == shown_.end()) {
      auto* icon = new wxTaskBarIcon;
      const HWND owner = t.owner;
      const UINT id = t.id;
      // Each bound handler keeps copies of owner and id and forwards the Windows mouse message its
      // event stands for.
      auto click = [owner, id](UINT mouse) {
        return [owner, id, mouse](wxTaskBarIconEvent&) { kt::ui::ClickTrayIcon(owner, id, mouse); };
      };
      icon->Bind(wxEVT_TASKBAR_LEFT_DOWN, click(WM_LBUTTONDOWN));
      icon->Bind(wxEVT_TASKBAR_LEFT_UP, click(WM_LBUTTONUP));
      icon->Bind(wxEVT_TASKBAR_LEFT_DCLICK, click(WM_LBUTTONDBLCLK));
      icon->Bind(wxEVT_TASKBAR_RIGHT_DOWN, click(WM_RBUTTONDOWN));
      icon->Bind(wxEVT_TASKBAR_RIGHT_UP, click(WM_RBUTTONUP));
      it = shown_.emplace(key, Shown{icon, std::string(), false}).first;
    }
    // SetIcon runs when the icon is new and when its tip text changed, not on every Sync.
    if (!it->second.set || it->second.tip != t.tip) {
      static const wxBitmap badge = Badge();
      it->second.icon->SetIcon(wxBitmapBundle(badge), DisplayText(t.tip));
      it->second.tip = t.tip;
      it->second.set = true;
    }
  }
  for (auto it = shown_.begin(); it != shown_.end();) {
    if (wanted.count(it->first)) {
      ++it;
      continue;
    }
    it->second.icon->RemoveIcon();
    it->second.icon->Destroy();
    it = shown_.erase(it);
  }
}

}  // namespace kt::display
