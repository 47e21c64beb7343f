// Message boxes: a dialog made for the box, run modally, with the
// interaction provider told and asked.
#include <algorithm>
#include <string>
#include <vector>

#include "modal_loop.h"
#include "ui/interaction.h"
#include "win32/dialog.h"
#include "win32/message_box.h"
#include "win32/thread.h"

namespace {

// A button of the box: its control id, which is also the answer EndDialog gives when it is
// pressed, and its label, where & marks the access key.
struct BoxButton {
  int id;
  const char* text;
};

// Maps the MB_TYPEMASK bits of a box type to its buttons, left to right, and any value not listed
// (MB_OK among them) gets a single OK button. BoxProc and BoxTemplate both call it with the same
// type, so the buttons shown and the answers accepted agree.
std::vector<BoxButton> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE:
      return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL:
      return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
      return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL:
      return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    case MB_CANCELTRYCONTINUE:
      return {{IDCANCEL, "Cancel"}, {IDTRYAGAIN, "&Try Again"}, {IDCONTINUE, "&Continue"}};
    default:
      return {{IDOK, "OK"}};
  }
}

// The box's procedure: a press of one of its buttons (or Esc and the close
// box where it has Cancel, or only OK) ends it with that answer.
INT_PTR CALLBACK BoxProc(HWND box, UINT msg, WPARAM wparam, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg != WM_COMMAND) return FALSE;
  const int id = LOWORD(wparam);
  // The type is read back from DWLP_USER, where MessageBoxA stores it once the dialog exists, so
  // the procedure needs no other state to know its buttons.
  const auto type = static_cast<UINT>(GetWindowLongPtrA(box, DWLP_USER));
  std::vector<BoxButton> buttons = ButtonsOf(type);
  auto has = [&](int wanted) {
    return std::any_of(buttons.begin(), buttons.end(), [&](const BoxButton& b) { return b.id == wanted; });
  };
  if (has(id)) {
    EndDialog(box, id);
  } else if (id == IDCANCEL && buttons.size() == 1 && buttons[0].id == IDOK) {
    EndDialog(box, IDOK);
  }
  // Every WM_COMMAND is reported handled, including ids that did not end the box.
  return TRUE;
}

// Sizes the box in dialog units from its text: 4 units a character plus 20 for the width, at least
// the button row, clamped to 120..400, and 8 units a line (at most 40 lines) plus 40 for the
// height. Example: 30 characters on 2 lines with OK and Cancel gives button_row 120, width
// max(140, 120) = 140, text height 16 and box height 56.
kt::ui::DialogTemplate BoxTemplate(const std::string& text, const std::string& caption, UINT type) {
  std::vector<BoxButton> buttons = ButtonsOf(type);
  std::size_t longest = 0;
  std::size_t lines = 1;
  std::size_t line = 0;
  // Lines are counted in bytes; the part after the last '\n' counts even when empty, so "a\n" is 2
  // lines.
  for (char c : text) {
    if (c == '\n') {
      ++lines;
      line = 0;
    } else {
      longest = std::max(longest, ++line);
    }
  }
  // Each button takes 50 units plus a 5-unit gap, and 10 more units are added for the margins.
  const short button_row = static_cast<short>(buttons.size() * 55 + 10);
  const short cx = static_cast<short>(
      std::clamp<std::size_t>(std::max<std::size_t>(longest * 4 + 20, button_row), 120, 400));
  const short text_cy = static_cast<short>(std::min<std::size_t>(lines, 40) * 8);
  const short cy = static_cast<short>(text_cy + 40);
  kt::ui::DialogTemplate t;
  // The caption and the static text point into the strings passed in, so the template is only
  // usable while those strings live; MessageBoxA keeps them in `record` until it returns.
  t.caption = caption.c_str();
  t.cx = cx;
  t.cy = cy;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  // Both MB_SYSTEMMODAL and MB_TOPMOST give a topmost box.
  if (type & (MB_SYSTEMMODAL | MB_TOPMOST)) t.ex_style |= WS_EX_TOPMOST;
  t.items.push_back({.id = MB_TEXT_ID,
                     .kind = "Static",
                     .text = text.c_str(),
                     .x = 10,
                     .y = 10,
                     .cx = static_cast<short>(cx - 20),
                     .cy = text_cy});
  // The MB_DEFBUTTONn bits, shifted down by 8, give a button index that is capped at the last
  // button, so MB_DEFBUTTON3 on a Yes/No box makes No the default. ButtonsOf never returns an
  // empty list, so size() - 1 cannot wrap.
  const std::size_t default_index = std::min<std::size_t>((type & MB_DEFMASK) >> 8, buttons.size() - 1);
  short x = static_cast<short>((cx - button_row) / 2 + 5);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    DWORD style =
        WS_TABSTOP | (i == default_index ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | (i == 0 ? WS_GROUP : 0);
    // Buttons sit 8 units below the text (which ends at 10 + text_cy), and their 14-unit height
    // leaves 8 units at the bottom of cy.
    t.items.push_back({.id = buttons[i].id,
                       .kind = "Button",
                       .text = buttons[i].text,
                       .x = x,
                       .y = static_cast<short>(text_cy + 18),
                       .cx = 50,
                       .cy = 14,
                       .style = style});
    x = static_cast<short>(x + 55);
  }
  return t;
}

}  // namespace

namespace kt::ui {

// The answer used when the modal run gives no positive result, for example after WM_QUIT or when
// the box was destroyed. It is Cancel where the box has a Cancel button, and otherwise No, Abort
// or OK.
int CancellingAnswer(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
    case MB_CANCELTRYCONTINUE:
      return IDCANCEL;
    case MB_YESNO:
      return IDNO;
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    default:
      return IDOK;
  }
}

}  // namespace kt::ui

// `record` is handed to the provider twice: at BoxOpened once the dialog exists, and at BoxClosed
// with the answer. A null text becomes empty and a null caption becomes "Error".
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  kt::ui::MessageBoxRecord record;
  record.owner = owner;
  record.text = text ? text : "";
  record.caption = caption ? caption : "Error";
  record.type = type;
  kt::ui::DialogTemplate t = BoxTemplate(record.text, record.caption, type);

  // A task-modal box without an owner disables every top-level window of
  // the thread; otherwise the owner (if any) is disabled by the modal run below.
  std::vector<HWND> disabled;
  // The box is owned by the owner's top-level ancestor, and that root, not the owner itself, is
  // the window disabled and reactivated.
  HWND root = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  if (!root && (type & MB_MODEMASK) == MB_TASKMODAL) {
    for (HWND h : kt::ui::ListWindows(GetCurrentThreadId())) {
      // Only top-level windows that are enabled now are disabled and remembered, so windows that
      // were already disabled stay disabled afterwards.
      if (!GetAncestor(h, GA_PARENT) && IsWindowEnabled(h)) {
        EnableWindow(h, FALSE);
        disabled.push_back(h);
      }
    }
  }
  HWND box = CreateDialogIndirectParamA(nullptr, &t, root, BoxProc, 0);
  if (!box) {
    // On failure the windows disabled above are enabled again, the provider is not told, and the
    // result is 0.
    for (HWND h : disabled) EnableWindow(h, TRUE);
    return 0;
  }
  // This must happen before the modal run, because BoxProc reads the type from here to know which
  // ids end the box.
  SetWindowLongPtrA(box, DWLP_USER, static_cast<LONG_PTR>(type));
  record.box = box;
  kt::ui::InteractionProvider& provider = kt::ui::GetInteractionProvider();
  provider.BoxOpened(record);

  // The root is disabled only if it was enabled, so it is enabled again only in that case.
  const bool disable_owner = root && IsWindowEnabled(root);
  if (disable_owner) EnableWindow(root, FALSE);
  ShowWindow(box, SW_SHOWNORMAL);
  if (type & MB_SETFOREGROUND) SetForegroundWindow(box);
  INT_PTR answer =
      kt::ui::detail::RunModalLoop(box, [box](MSG& msg) { return IsDialogMessageA(box, &msg) != FALSE; });
  if (disable_owner) EnableWindow(root, TRUE);
  for (HWND h : disabled) EnableWindow(h, TRUE);
  if (root && GetActiveWindow() == box) SetActiveWindow(root);
  // The box may already have been destroyed during the loop, so it is destroyed only while it is
  // still a window.
  if (IsWindow(box)) DestroyWindow(box);

  // A result of 0 or less (-1 after WM_QUIT or a destroyed box) becomes the type's cancelling
  // answer; for example, an MB_YESNO box ended by WM_QUIT answers IDNO.
  record.answer = answer > 0 ? static_cast<int>(answer) : kt::ui::CancellingAnswer(type);
  provider.BoxClosed(record);
  return record.answer;
}

// The language argument is ignored.
int MessageBoxExA(HWND owner, LPCSTR text, LPCSTR caption, UINT type, WORD) {
  return MessageBoxA(owner, text, caption, type);
}

// No sound is made; the call always reports success.
BOOL MessageBeep(UINT) { return TRUE; }
