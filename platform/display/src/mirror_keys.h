// The keyboard: every key a person presses in a mirrored window goes to the
// window that has our focus, as WM_KEYDOWN/WM_KEYUP or WM_CHAR; the toolkit's
// widgets never act on keys themselves, so our dialogs' Tab, Enter and Esc
// and our edits' typing rules hold. Alt and F10 stay with the toolkit, which
// opens the menu bar with them.
#pragma once

#include <functional>

class wxKeyEvent;
class wxTextCtrl;
class wxWindow;

namespace kt::display {

class KeyRouter {
 public:
  // `focused_edit` answers the toolkit's text control of our focus window
  // when that is an edit, else null.
  explicit KeyRouter(std::function<wxTextCtrl*()> focused_edit) : focused_edit_(std::move(focused_edit)) {}

  // Keys of a top-level window (its char hook).
  void RouteKeys(wxWindow* frame);
  // Typed characters that reach `window`.
  void RouteCharacters(wxWindow* window);

 private:
  void OnCharHook(wxKeyEvent& event);
  void OnChar(wxKeyEvent& event);
  // Where a person put the caret or selection in an edit (the mouse or the
  // caret keys on the toolkit's text) becomes our edit's selection before a
  // key acts on it.
  void TakeSelection();

  std::function<wxTextCtrl*()> focused_edit_;
};

}  // namespace kt::display
