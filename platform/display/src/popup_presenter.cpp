/*
 * Shows a program's pop-up menu snapshot as a toolkit menu and returns the command picked. Fill
 * builds the menu recursively, mapping each command item to a fresh toolkit id. Present syncs the
 * mirror, uses the owner's top-level frame (or a one-pixel frame at the point), and marks a pop-up
 * open around the blocking selection.
 */
#include "popup_presenter.h"

#include <wx/frame.h>
#include <wx/menu.h>

#include <map>

#include "display_text.h"

namespace kt::display {
namespace {

void Fill(wxMenu* menu, const std::vector<kt::ui::MenuItemSnapshot>& items, std::map<int, UINT>* commands) {
  for (const auto& item : items) {
    if (item.separator) {
      menu->AppendSeparator();
    } else if (item.popup) {
      auto* sub = new wxMenu;
      Fill(sub, item.items, commands);
      menu->AppendSubMenu(sub, DisplayText(item.text))->Enable(item.enabled);
    } else {
      // The map is shared across submenus, so ids keep counting: the first command gets
      // wxID_HIGHEST + 1, the next + 2, and none collide.
      const int id = wxID_HIGHEST + 1 + static_cast<int>(commands->size());
      (*commands)[id] = item.id;
      wxMenuItem* mi =
          menu->Append(id, DisplayText(item.text), wxString(), item.checked ? wxITEM_CHECK : wxITEM_NORMAL);
      if (item.checked) mi->Check(true);
      mi->Enable(item.enabled);
    }
  }
}

}  // namespace

UINT PopupPresenter::Present(const kt::ui::MenuSnapshot& snapshot, HWND owner, POINT at, UINT /*flags*/) {
  // What the program changed before asking shows first.
  mirror_.Sync();
  wxMenu menu;
  std::map<int, UINT> commands;
  Fill(&menu, snapshot.items, &commands);
  wxFrame* frame = mirror_.FrameOf(GetAncestor(owner, GA_ROOT));
  // A hidden owner (the tray icon's window): a small borderless frame at the point.
  wxFrame* spot = nullptr;
  if (!frame) {
    spot = new wxFrame(nullptr, wxID_ANY, wxString(), wxPoint(at.x, at.y), wxSize(1, 1),
                       wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP);
    spot->Show();
    frame = spot;
  }
  int picked = wxID_NONE;
  {
    // Restack returns early while this is set, so the mirror's restacking cannot cover the open
    // menu.
    mirror_.SetPopupOpen(true);
    mirror_.Sync();
    GlibWait::Blocking blocking(wait_);
    picked = frame->GetPopupMenuSelectionFromUser(menu, frame->ScreenToClient(wxPoint(at.x, at.y)));
    mirror_.SetPopupOpen(false);
  }
  if (spot) spot->Destroy();
  mirror_.Sync();
  auto it = commands.find(picked);
  // A dismissed menu (wxID_NONE) or any id not in the map returns 0.
  return it == commands.end() ? 0 : it->second;
}

}  // namespace kt::display
