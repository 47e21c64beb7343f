// The keyboard: every key a person presses in a mirrored window goes to the
// window that has our focus, as WM_KEYDOWN/WM_KEYUP or WM_CHAR; the toolkit's
// widgets never act on keys themselves, so our dialogs' Tab, Enter and Esc
// and our edits' typing rules hold. Alt and F10 stay with the toolkit, which
// opens the menu bar with them, and so does every key while a toolkit menu
// is open (Esc closes it, the arrows move in it).
#pragma once

class wxKeyEvent;
class wxWindow;

namespace kt::display {

class KeyRouter {
 public:
  // Keys of a top-level window (its char hook).
  void RouteKeys(wxWindow* frame);
  // Typed characters that reach `window`.
  void RouteCharacters(wxWindow* window);

 private:
  void OnCharHook(wxKeyEvent& event);
  void OnChar(wxKeyEvent& event);
};

}  // namespace kt::display
