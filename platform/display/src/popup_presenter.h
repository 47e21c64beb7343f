// Pop-up menus (TrackPopupMenu) as the toolkit's pop-up menus, at the point
// the program asked for; our queue keeps running while one is open.
#pragma once

#include "glib_wait.h"
#include "mirror.h"
#include "ui/menus.h"

namespace kt::display {

class PopupPresenter : public kt::ui::PopupPresenter {
 public:
  PopupPresenter(Mirror& mirror, GlibWait& wait) : mirror_(mirror), wait_(wait) {}
  UINT Present(const kt::ui::MenuSnapshot& menu, HWND owner, POINT at, UINT flags) override;

 private:
  Mirror& mirror_;
  GlibWait& wait_;
};

}  // namespace kt::display
