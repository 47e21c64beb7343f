// The edit control: one text with a limit, a selection and a modify flag.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "control_procs.h"
#include "win32/dialog.h"
#include "win32/utf8.h"

namespace kt::ui::detail {
namespace {

// The largest limit (what EM_LIMITTEXT with 0 sets).
constexpr std::size_t kMaxLimit = 0x7FFFFFFE;

struct EditState {
  std::size_t limit = 30000;
  std::size_t sel_start = 0;
  std::size_t sel_end = 0;
  // The caret is at sel_start (a selection made leftwards), else at sel_end;
  // the other end is the anchor that Shift with a caret key extends from.
  bool caret_at_start = false;
  bool modified = false;
  char password_char = 0;
  bool initialised = false;
  // The first bytes of a typed character of several bytes (WM_CHAR in the
  // ANSI page, UTF-8, brings one byte at a time): it goes in whole or not at all.
  std::string pending;
};

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE)); }

EditState* State(HWND hwnd) {
  auto* state = ControlState<EditState>(hwnd);
  if (state && !state->initialised) {
    state->initialised = true;
    if (Style(hwnd) & ES_PASSWORD) state->password_char = '*';
  }
  return state;
}

std::string Text(HWND hwnd) { return StoredText(hwnd); }
void StoreText(HWND hwnd, const std::string& text) { StoreTextDirectly(hwnd, text); }

void ClampSelection(EditState* state, std::size_t length) {
  state->sel_start = std::min(state->sel_start, length);
  state->sel_end = std::min(state->sel_end, length);
  if (state->sel_start > state->sel_end) {
    std::swap(state->sel_start, state->sel_end);
    state->caret_at_start = !state->caret_at_start;
  }
}

// Selects from `anchor` to `caret`, in either order.
void Select(EditState* state, std::size_t anchor, std::size_t caret) {
  state->sel_start = std::min(anchor, caret);
  state->sel_end = std::max(anchor, caret);
  state->caret_at_start = caret < anchor;
}

void Changed(HWND hwnd) {
  NotifyParent(hwnd, EN_UPDATE);
  NotifyParent(hwnd, EN_CHANGE);
}

// Replaces the selection with `insert` as far as the limit allows; the caret
// ends after it. True when the text changed.
bool ReplaceSelection(HWND hwnd, std::string insert, bool typed) {
  EditState* state = State(hwnd);
  std::string text = Text(hwnd);
  ClampSelection(state, text.size());
  const DWORD style = Style(hwnd);
  if (style & ES_UPPERCASE) std::transform(insert.begin(), insert.end(), insert.begin(), ::toupper);
  if (style & ES_LOWERCASE) std::transform(insert.begin(), insert.end(), insert.begin(), ::tolower);
  const std::size_t kept = text.size() - (state->sel_end - state->sel_start);
  const std::size_t room = state->limit > kept ? state->limit - kept : 0;
  if (insert.size() > room) {
    insert.resize(kt::text::Utf8CutLength(insert, room));
    NotifyParent(hwnd, EN_MAXTEXT);
    if (typed && insert.empty()) return false;
  }
  if (insert.empty() && state->sel_start == state->sel_end) return false;
  text.replace(state->sel_start, state->sel_end - state->sel_start, insert);
  Select(state, state->sel_start + insert.size(), state->sel_start + insert.size());
  state->modified = true;
  StoreText(hwnd, text);
  Changed(hwnd);
  return true;
}

void TypeChar(HWND hwnd, char c) {
  EditState* state = State(hwnd);
  const DWORD style = Style(hwnd);
  if (style & ES_READONLY) return;
  if (static_cast<unsigned char>(c) >= 0x80) {
    const std::string whole = TakeTypedByte(state->pending, c);
    if (!whole.empty() && !(style & ES_NUMBER)) ReplaceSelection(hwnd, whole, true);
    return;
  }
  state->pending.clear();
  if (c == '\b') {
    std::string text = Text(hwnd);
    ClampSelection(state, text.size());
    if (state->sel_start == state->sel_end) {
      if (state->sel_start == 0) return;
      // Back over a whole character.
      state->sel_start = CharacterStartBefore(text, state->sel_start);
    }
    ReplaceSelection(hwnd, "", true);
    return;
  }
  if (c == '\r') {
    if ((style & ES_MULTILINE) && (style & ES_WANTRETURN)) ReplaceSelection(hwnd, "\r\n", true);
    return;
  }
  if (static_cast<unsigned char>(c) < 0x20) return;
  // Digits only: anything else is refused, as the system's control does.
  if ((style & ES_NUMBER) && !std::isdigit(static_cast<unsigned char>(c))) return;
  ReplaceSelection(hwnd, std::string(1, c), true);
}

// The position one character before or after `at`; a line break (CR LF)
// counts as one.
std::size_t Step(const std::string& text, std::size_t at, bool forward) {
  if (forward) {
    if (at >= text.size()) return text.size();
    return text.compare(at, 2, "\r\n") == 0 ? at + 2 : at + 1;
  }
  if (at == 0) return 0;
  return at >= 2 && text.compare(at - 2, 2, "\r\n") == 0 ? at - 2 : at - 1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// Where Ctrl with an arrow moves: to the start of the next word, or of the
// word before `at` (words are what spaces and tabs separate). A line's end
// is a stop of its own, as in the system's control: the last word of a line
// selected with Shift does not take the line break with it.
std::size_t WordStep(const std::string& text, std::size_t at, bool forward) {
  if (forward) {
    if (at < text.size() && IsLineBreak(text[at])) return Step(text, at, true);
    while (at < text.size() && !IsBlank(text[at]) && !IsLineBreak(text[at])) ++at;
    while (at < text.size() && IsBlank(text[at])) ++at;
    return at;
  }
  if (at > 0 && IsLineBreak(text[at - 1])) return Step(text, at, false);
  while (at > 0 && IsBlank(text[at - 1])) --at;
  while (at > 0 && !IsBlank(text[at - 1]) && !IsLineBreak(text[at - 1])) --at;
  return at;
}

// The start or end of the line that holds `at` (the whole text when single-line).
std::size_t LineEdge(const std::string& text, std::size_t at, bool end, bool multiline) {
  if (!multiline) return end ? text.size() : 0;
  if (!end) {
    const std::size_t newline = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
    return newline == std::string::npos ? 0 : newline + 1;
  }
  std::size_t newline = text.find('\n', at);
  if (newline == std::string::npos) return text.size();
  return newline > 0 && text[newline - 1] == '\r' ? newline - 1 : newline;
}

// The caret keys move the caret (Ctrl: the arrows by word; Shift: extending
// the selection from its anchor; without it the selection collapses there); Delete removes the
// selection or the character after the caret. True when the key was one of them.
bool KeyDown(HWND hwnd, UINT vk) {
  EditState* state = State(hwnd);
  const std::string text = Text(hwnd);
  ClampSelection(state, text.size());
  const std::size_t caret = state->caret_at_start ? state->sel_start : state->sel_end;
  const std::size_t anchor = state->caret_at_start ? state->sel_end : state->sel_start;
  const bool multiline = (Style(hwnd) & ES_MULTILINE) != 0;
  std::size_t moved = caret;
  switch (vk) {
    case VK_LEFT:
    case VK_RIGHT:
      if (GetKeyState(VK_CONTROL) < 0 && (Style(hwnd) & ES_PASSWORD))
        moved = vk == VK_RIGHT ? text.size() : 0;  // a mask shows no words: where they break is secret
      else
        moved = GetKeyState(VK_CONTROL) < 0 ? WordStep(text, caret, vk == VK_RIGHT)
                                            : Step(text, caret, vk == VK_RIGHT);
      break;
    case VK_HOME:
    case VK_END:
      moved = LineEdge(text, caret, vk == VK_END, multiline);
      break;
    case VK_DELETE:
      if (Style(hwnd) & ES_READONLY) return true;
      if (state->sel_start == state->sel_end) {
        if (caret >= text.size()) return true;
        Select(state, caret, Step(text, caret, true));
      }
      ReplaceSelection(hwnd, "", false);
      return true;
    default:
      return false;
  }
  Select(state, GetKeyState(VK_SHIFT) < 0 ? anchor : moved, moved);
  return true;
}

LRESULT GetLine(HWND hwnd, WPARAM line, LPARAM buffer) {
  if (!buffer) return 0;
  auto* out = reinterpret_cast<char*>(buffer);
  WORD size = 0;
  std::memcpy(&size, out, sizeof size);
  std::string text = Text(hwnd);
  std::size_t begin = 0;
  for (WPARAM i = 0; i < line; ++i) {
    std::size_t next = text.find('\n', begin);
    if (next == std::string::npos) return 0;
    begin = next + 1;
  }
  std::size_t end = text.find('\n', begin);
  std::string piece = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
  if (!piece.empty() && piece.back() == '\r') piece.pop_back();
  const std::size_t n = std::min<std::size_t>(piece.size(), size);
  std::memcpy(out, piece.data(), n);  // no terminating zero, as the system's
  return static_cast<LRESULT>(n);
}

}  // namespace

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      if ((Style(hwnd) & ES_MULTILINE) && (Style(hwnd) & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETTEXT: {
      DefWindowProcA(hwnd, msg, wparam, lparam);
      EditState* state = State(hwnd);
      Select(state, 0, 0);
      state->modified = false;
      Changed(hwnd);
      return TRUE;
    }
    case WM_KEYDOWN:
      if (KeyDown(hwnd, static_cast<UINT>(wparam))) return 0;
      return DefWindowProcA(hwnd, msg, wparam, lparam);
    case WM_CHAR:
      TypeChar(hwnd, static_cast<char>(wparam));
      return 0;
    case WM_CLEAR:
    case WM_CUT:
      if (!(Style(hwnd) & ES_READONLY)) ReplaceSelection(hwnd, "", false);
      return 0;
    case EM_LIMITTEXT:
      State(hwnd)->limit = wparam == 0 ? kMaxLimit : static_cast<std::size_t>(wparam);
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(State(hwnd)->limit);
    case EM_SETSEL: {
      EditState* state = State(hwnd);
      const std::size_t length = Text(hwnd).size();
      const auto start = static_cast<std::intptr_t>(wparam);
      const auto end = static_cast<std::intptr_t>(lparam);
      if (start == -1) {
        const std::size_t caret = std::min(state->caret_at_start ? state->sel_start : state->sel_end, length);
        Select(state, caret, caret);
        return 0;
      }
      // The caret goes to the end given second, as the system's control puts it.
      Select(state, std::min(start < 0 ? length : static_cast<std::size_t>(start), length),
             std::min(end < 0 ? length : static_cast<std::size_t>(end), length));
      return 0;
    }
    case EM_GETSEL: {
      EditState* state = State(hwnd);
      ClampSelection(state, Text(hwnd).size());
      if (wparam) *reinterpret_cast<DWORD*>(wparam) = static_cast<DWORD>(state->sel_start);
      if (lparam) *reinterpret_cast<DWORD*>(lparam) = static_cast<DWORD>(state->sel_end);
      return MAKELRESULT(std::min<std::size_t>(state->sel_start, 0xFFFF),
                         std::min<std::size_t>(state->sel_end, 0xFFFF));
    }
    case EM_REPLACESEL:
      ReplaceSelection(hwnd, lparam ? reinterpret_cast<const char*>(lparam) : "", false);
      return 0;
    case EM_GETMODIFY:
      return State(hwnd)->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
      State(hwnd)->modified = wparam != 0;
      return 0;
    case EM_SETREADONLY: {
      LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
      SetWindowLongPtrA(hwnd, GWL_STYLE,
                        wparam ? (style | ES_READONLY) : (style & ~static_cast<LONG_PTR>(ES_READONLY)));
      return TRUE;
    }
    case EM_SETPASSWORDCHAR: {
      // A mask character makes it a password edit, none an ordinary one, as
      // the system's control keeps its style.
      State(hwnd)->password_char = static_cast<char>(wparam);
      const LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
      SetWindowLongPtrA(hwnd, GWL_STYLE,
                        wparam ? (style | ES_PASSWORD) : (style & ~static_cast<LONG_PTR>(ES_PASSWORD)));
      return 0;
    }
    case EM_GETPASSWORDCHAR:
      return static_cast<unsigned char>(State(hwnd)->password_char);
    case EM_GETLINECOUNT: {
      std::string text = Text(hwnd);
      if (!(Style(hwnd) & ES_MULTILINE)) return 1;
      return 1 + static_cast<LRESULT>(std::count(text.begin(), text.end(), '\n'));
    }
    case EM_GETLINE:
      return GetLine(hwnd, wparam, lparam);
    case EM_SCROLLCARET:
      return TRUE;
    case WM_SETFOCUS:
      NotifyParent(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      NotifyParent(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
      if (IsWindowEnabled(hwnd) && GetFocus() != hwnd) SetFocus(hwnd);
      return 0;
    case WM_NCDESTROY:
      FreeControlState<EditState>(hwnd);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
}

}  // namespace kt::ui::detail

DWORD kt::ui::EditCaret(HWND edit) {
  char name[8] = {};
  if (GetClassNameA(edit, name, sizeof name) <= 0 || strcasecmp(name, "Edit") != 0) return 0;
  DWORD start = 0, end = 0;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const auto* state = reinterpret_cast<const kt::ui::detail::EditState*>(GetWindowLongPtrA(edit, 0));
  return state && state->caret_at_start ? start : end;
}
