// The tooltip control: tools (windows, or ids of a window's children) with a
// fixed text or one asked for with TTN_NEEDTEXT when the tip is shown.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "controls/control_procs.h"
#include "win32/common_controls.h"
#include "win32/thread.h"

namespace kt::ui::detail {
namespace {

// One registered tool, keyed by the (hwnd, id) pair; with TTF_IDISHWND in flags, id holds the
// control's own handle.
struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  // True when the text is asked for with TTN_NEEDTEXT at show time; text then stays empty.
  bool callback = false;
  std::string text;
  LPARAM data = 0;
};

struct ToolTipState {
  std::vector<Tool> tools;
  bool active = true;
  int max_width = -1;
  // Indexed by the TTDT_ values; both delay messages ignore an index of 4 or more.
  int delays[4] = {500, 500, 5000, 500};
  UINT_PTR relayed_tool = 0;  // the tool under the last relayed mouse move
};

ToolTipState* State(HWND hwnd) { return ControlState<ToolTipState>(hwnd); }

Tool* FindTool(ToolTipState* s, HWND owner, UINT_PTR id) {
  for (Tool& t : s->tools) {
    if (t.hwnd == owner && t.id == id) return &t;
  }
  return nullptr;
}

void SetText(Tool& tool, LPCSTR text) {
  // The callback marker is compared by pointer; a null pointer or a resource id (IS_INTRESOURCE)
  // leaves an empty fixed text, as no resource string is loaded.
  tool.callback = text == LPSTR_TEXTCALLBACKA;
  tool.text = (!text || tool.callback || IS_INTRESOURCE(text)) ? "" : text;
}

// Whether `tool` stands for the control `control`.
bool IsToolOf(const Tool& tool, HWND control) {
  // Otherwise the tool matches when its window is the control's parent and its id the control's
  // dialog id.
  if (tool.flags & TTF_IDISHWND) return reinterpret_cast<HWND>(tool.id) == control;
  return tool.hwnd == GetAncestor(control, GA_PARENT) &&
         tool.id == static_cast<UINT_PTR>(GetDlgCtrlID(control));
}

}  // namespace

LRESULT CALLBACK ToolTipProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case TTM_ACTIVATE:
      State(hwnd)->active = wparam != 0;
      return 0;
    case TTM_ADDTOOLA: {
      if (!lparam) return FALSE;
      const auto* info = reinterpret_cast<const TOOLINFOA*>(lparam);
      ToolTipState* s = State(hwnd);
      Tool* tool = FindTool(s, info->hwnd, info->uId);
      // A known pair is overwritten field by field, so adding twice never duplicates a tool.
      if (!tool) tool = &s->tools.emplace_back();
      tool->flags = info->uFlags;
      tool->hwnd = info->hwnd;
      tool->id = info->uId;
      tool->rect = info->rect;
      tool->data = info->lParam;
      SetText(*tool, info->lpszText);
      return TRUE;
    }
    case TTM_DELTOOLA: {
      if (!lparam) return 0;
      const auto* info = reinterpret_cast<const TOOLINFOA*>(lparam);
      auto& tools = State(hwnd)->tools;
      std::erase_if(tools, [&](const Tool& t) { return t.hwnd == info->hwnd && t.id == info->uId; });
      return 0;
    }
    case TTM_UPDATETIPTEXTA: {
      if (!lparam) return 0;
      const auto* info = reinterpret_cast<const TOOLINFOA*>(lparam);
      if (Tool* tool = FindTool(State(hwnd), info->hwnd, info->uId)) SetText(*tool, info->lpszText);
      return 0;
    }
    case TTM_GETTEXTA: {
      if (!lparam) return 0;
      auto* info = reinterpret_cast<TOOLINFOA*>(lparam);
      Tool* tool = FindTool(State(hwnd), info->hwnd, info->uId);
      if (!info->lpszText) return 0;
      // wParam gives the buffer's size; without it the buffer holds 80 characters.
      const std::size_t size = wparam ? static_cast<std::size_t>(wparam) : 80;
      const std::string text = tool ? tool->text : "";
      // An unknown or callback tool copies an empty string. Example: "Save file" with wParam 5
      // copies "Save" plus a null and returns 4.
      const std::size_t n = std::min(text.size(), size - 1);
      std::memcpy(info->lpszText, text.data(), n);
      info->lpszText[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case TTM_GETTOOLINFOA: {
      if (!lparam) return FALSE;
      auto* info = reinterpret_cast<TOOLINFOA*>(lparam);
      const Tool* tool = FindTool(State(hwnd), info->hwnd, info->uId);
      if (!tool) return FALSE;
      info->uFlags = tool->flags;
      info->rect = tool->rect;
      info->lParam = tool->data;
      // lpszText changes only for callback tools; fixed text is read with TTM_GETTEXTA.
      if (tool->callback) info->lpszText = LPSTR_TEXTCALLBACKA;
      return TRUE;
    }
    case TTM_GETTOOLCOUNT:
      return static_cast<LRESULT>(State(hwnd)->tools.size());
    case TTM_RELAYEVENT: {
      const auto* relayed = reinterpret_cast<const MSG*>(lparam);
      if (relayed && relayed->message == WM_MOUSEMOVE) {
        ToolTipState* s = State(hwnd);
        s->relayed_tool = 0;
        for (const Tool& t : s->tools) {
          // No early exit: with several tools for the control the last in the vector wins, and a
          // move over no tool leaves 0.
          if (IsToolOf(t, relayed->hwnd)) s->relayed_tool = t.id;
        }
      }
      return 0;
    }
    case TTM_SETMAXTIPWIDTH: {
      ToolTipState* s = State(hwnd);
      const int old = s->max_width;
      s->max_width = static_cast<int>(lparam);
      return old;
    }
    case TTM_GETMAXTIPWIDTH:
      return State(hwnd)->max_width;
    case TTM_SETDELAYTIME: {
      ToolTipState* s = State(hwnd);
      // The low word is read as signed, so 0xFFFF is -1. For TTDT_AUTOMATIC a negative value means
      // 500; e.g. 1000 sets initial 1000, reshow 200, autopop 10000.
      const int value = static_cast<short>(LOWORD(lparam));
      if (wparam == TTDT_AUTOMATIC) {
        const int base = value < 0 ? 500 : value;
        s->delays[TTDT_INITIAL] = base;
        s->delays[TTDT_RESHOW] = base / 5;
        s->delays[TTDT_AUTOPOP] = base * 10;
      } else if (wparam < 4) {
        s->delays[wparam] = value;
      }
      return 0;
    }
    case TTM_GETDELAYTIME:
      return wparam < 4 ? State(hwnd)->delays[wparam] : 0;
    case TTM_POP:
      State(hwnd)->relayed_tool = 0;
      return 0;
    case WM_NCDESTROY:
      FreeControlState<ToolTipState>(hwnd);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
}

// The text the tooltip `tip` shows for `control`; false when it has no tool
// for it.
bool ToolTipTextFor(HWND tip, HWND control, std::string* text) {
  ToolTipState* s = State(tip);
  const Tool* found = nullptr;
  for (const Tool& t : s->tools) {
    if (IsToolOf(t, control)) {
      found = &t;
      break;
    }
  }
  if (!found) return false;
  text->clear();
  // An inactive tip still claims the tool, with empty text, so HoverToolTip stops at it.
  if (!s->active) return true;
  if (!found->callback) {
    *text = found->text;
    return true;
  }
  // A copy, because adding or deleting tools can move or free the element `found` points to.
  const Tool tool = *found;  // the handler may change the tools
  NMTTDISPINFOA info{};
  info.hdr = NMHDR{tip, tool.id, TTN_NEEDTEXTA};
  info.lpszText = info.szText;
  info.uFlags = tool.flags;
  info.lParam = tool.data;
  SendMessageA(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&info));
  // A handler that wrote into szText gets its last byte forced to null; one that pointed lpszText
  // elsewhere has that string copied, unless it is null, the callback marker or a resource id,
  // which leave the text empty.
  if (info.lpszText == info.szText) {
    info.szText[sizeof info.szText - 1] = '\0';
    *text = info.szText;
  } else if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACKA && !IS_INTRESOURCE(info.lpszText)) {
    *text = info.lpszText;
  }
  return true;
}

}  // namespace kt::ui::detail

namespace kt::ui {

std::string HoverToolTip(HWND control) {
  std::string text;
  if (!IsWindow(control)) return text;
  // The tips of this thread's windows: their state belongs to this thread.
  for (HWND w : ListWindows(GetCurrentThreadId())) {
    char cls[32] = {};
    // Class names longer than the 32-byte buffer are truncated and never match.
    GetClassNameA(w, cls, sizeof cls);
    if (std::strcmp(cls, TOOLTIPS_CLASSA) == 0 && detail::ToolTipTextFor(w, control, &text)) return text;
  }
  // A window that enabled tooltips for its children answers for them all.
  for (HWND owner = GetAncestor(control, GA_PARENT); owner; owner = GetAncestor(owner, GA_PARENT)) {
    // Ancestors are tried from the parent up; one whose stored tip is missing or dead is skipped,
    // and the first with a live tip ends the search even when its text is empty.
    auto tip = static_cast<HWND>(GetPropA(owner, detail::kEnabledToolTipProp));
    if (!tip || !IsWindow(tip)) continue;
    TOOLINFOA info{};
    info.cbSize = sizeof info;
    info.uFlags = TTF_IDISHWND;
    info.hwnd = owner;
    info.uId = reinterpret_cast<UINT_PTR>(control);
    info.lpszText = LPSTR_TEXTCALLBACKA;
    // The first hover adds a callback tool keyed by the control's handle, so each later hover
    // finds it and the owner gets TTN_NEEDTEXT.
    if (!SendMessageA(tip, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&info))) {
      SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
    }
    detail::ToolTipTextFor(tip, control, &text);
    return text;
  }
  return text;
}

}  // namespace kt::ui
