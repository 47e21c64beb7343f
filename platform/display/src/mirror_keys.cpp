#include "mirror_keys.h"

#include <gtk/gtk.h>
#include <wx/event.h>
#include <wx/window.h>

#include <utility>

#include "input.h"
#include "win32/controls.h"
#include "win32/messages.h"

namespace kt::display {
namespace {

// The virtual key of a key that is no character, 0 for a character.
UINT VirtualKey(int code) {
  switch (code) {
    case WXK_TAB:
      return VK_TAB;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      return VK_RETURN;
    case WXK_ESCAPE:
      return VK_ESCAPE;
    case WXK_BACK:
      return VK_BACK;
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE:
      return VK_DELETE;
    case WXK_SPACE:
      return VK_SPACE;
    case WXK_LEFT:
      return VK_LEFT;
    case WXK_RIGHT:
      return VK_RIGHT;
    case WXK_UP:
      return VK_UP;
    case WXK_DOWN:
      return VK_DOWN;
    case WXK_HOME:
      return VK_HOME;
    case WXK_END:
      return VK_END;
    case WXK_PAGEUP:
      return VK_PRIOR;
    case WXK_PAGEDOWN:
      return VK_NEXT;
    default:
      if (code >= WXK_F1 && code <= WXK_F9) return static_cast<UINT>(VK_F1 + (code - WXK_F1));
      return 0;
  }
}

// True while a toolkit menu has the grab.
bool MenuHoldsKeyboard() {
  GtkWidget* grab = gtk_grab_get_current();
  return grab && GTK_IS_MENU_SHELL(grab);
}

}  // namespace

KeyRouter::~KeyRouter() {
  if (list_key_) gdk_event_free(list_key_);
}

bool KeyRouter::ReplayListKey(std::function<void()> action) {
  if (!list_key_) return false;
  GdkEvent* key = std::exchange(list_key_, nullptr);
  replay_ = std::move(action);
  gtk_main_do_event(key);
  gdk_event_free(key);
  const bool done = !replay_;
  replay_ = nullptr;
  return done;
}

void KeyRouter::OnCharHook(wxKeyEvent& event) {
  const int code = event.GetKeyCode();
  if (replay_) {
    // The key again, for the toolkit's current event only: it goes no further.
    std::exchange(replay_, nullptr)();
    return;
  }
  // An open menu (a drop-down of the menu bar, a pop-up menu, a combo box's
  // list) holds the keyboard: Esc, the arrows and Enter are its own. A menu
  // with no item lit passes its keys to the menu bar, inside our frame,
  // whose keys would otherwise come here.
  if (MenuHoldsKeyboard()) {
    event.Skip();
    return;
  }
  // The keys that open a combo box's list are kept for the toolkit's list.
  const bool alt_arrow = event.AltDown() && !event.ControlDown() && (code == WXK_DOWN || code == WXK_UP);
  if (alt_arrow || (code == WXK_F4 && !event.AltDown())) {
    if (GdkEvent* now = gtk_get_current_event()) {
      if (list_key_) gdk_event_free(list_key_);
      list_key_ = now;
    }
  }
  // Alt+Down and Alt+Up: a combo box's list, which our control opens.
  if (alt_arrow) {
    input::SysKey(code == WXK_DOWN ? VK_DOWN : VK_UP);
    return;
  }
  if (event.AltDown() || code == WXK_F10) {
    event.Skip();
    return;
  }
  // The keyboard now (Shift+Tab, Ctrl+key); each key posted below carries it,
  // and GetKeyState answers it while that key is handled.
  kt::ui::SetKeyDown(VK_SHIFT, event.ShiftDown());
  kt::ui::SetKeyDown(VK_CONTROL, event.ControlDown());
  // Esc during a header's divider drag cancels the drag and goes no further.
  if (code == WXK_ESCAPE && input::CancelHeaderDrag()) return;
  if (const UINT vk = VirtualKey(code)) {
    // Caret keys too: our edit moves its caret, which the mirror shows.
    input::Key(vk);
    return;
  }
  if (event.ControlDown()) {
    // Ctrl+letter: the key itself, for our accelerators and edits.
    if (code >= 'A' && code <= 'Z') input::Key(static_cast<UINT>(code));
    return;
  }
  // A character: the toolkit works out which (shift, layout) and sends it as
  // a char event, which RouteCharacters takes.
  event.DoAllowNextEvent();
  event.Skip();
}

void KeyRouter::OnChar(wxKeyEvent& event) {
  const wxChar c = event.GetUnicodeKey();
  if (c == WXK_NONE || c < 32 || c == 127) {
    event.Skip();
    return;
  }
  const wxString one(c);
  for (unsigned char byte : one.utf8_string()) input::Char(byte);
}

void KeyRouter::RouteKeys(wxWindow* frame) { frame->Bind(wxEVT_CHAR_HOOK, &KeyRouter::OnCharHook, this); }

void KeyRouter::RouteCharacters(wxWindow* window) { window->Bind(wxEVT_CHAR, &KeyRouter::OnChar, this); }

}  // namespace kt::display
