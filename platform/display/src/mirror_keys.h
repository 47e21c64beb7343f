// The keyboard: every key a person presses in a mirrored window goes to the
// window that has our focus, as WM_KEYDOWN/WM_KEYUP or WM_CHAR; the toolkit's
// widgets never act on keys themselves, so our dialogs' Tab, Enter and Esc
// and our edits' typing rules hold. Alt and F10 stay with the toolkit, which
// opens the menu bar with them (Alt+Down and Alt+Up, which open a combo box's
// list, go to our window), and so does every key while a toolkit menu is
// open (Esc closes it, the arrows move in it).
#pragma once

#include <functional>

class wxKeyEvent;
typedef union _GdkEvent GdkEvent;
class wxWindow;

namespace kt::display {

class KeyRouter {
 public:
  KeyRouter() = default;
  ~KeyRouter();
  KeyRouter(const KeyRouter&) = delete;
  KeyRouter& operator=(const KeyRouter&) = delete;

  // Keys of a top-level window (its char hook).
  void RouteKeys(wxWindow* frame);
  // Typed characters that reach `window`.
  void RouteCharacters(wxWindow* window);
  // Runs `action` while the toolkit handles the last key that opens a combo
  // box's list (F4, Alt+Down, Alt+Up) once more, that key going no further:
  // the toolkit places a list it opens then by that key. False (and nothing
  // run) when there is no such key, or it did not reach us again.
  bool ReplayListKey(std::function<void()> action);

 private:
  void OnCharHook(wxKeyEvent& event);
  void OnChar(wxKeyEvent& event);

  GdkEvent* list_key_ = nullptr;  // a copy of the last key that opens a list
  std::function<void()> replay_;  // run by that key's replay
};

}  // namespace kt::display
