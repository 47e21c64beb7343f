// Device contexts: state (colours, mode, selected objects) and the recorded
// operations.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "gdi_objects.h"
#include "win32/regions.h"
#include "window_table.h"

namespace kt::ui::detail {
namespace {

// A window's log keeps at most this many operations (the oldest go first).
constexpr std::size_t kMaxLoggedOps = 20000;
// Logs of destroyed windows are dropped once more windows than this have one.
constexpr std::size_t kLoggedWindowsBeforeSweep = 64;

// One record per HDC handle value. `ops` is used only when `hwnd` is null; contexts of a window
// record into that window's shared log in the table instead.
struct DeviceContext {
  HWND hwnd = nullptr;
  bool painting = false;
  bool printer = false;
  COLORREF text = RGB(0, 0, 0);
  COLORREF background = RGB(255, 255, 255);
  int background_mode = OPAQUE;
  HGDIOBJ font = nullptr;  // null: the default font
  HGDIOBJ brush = nullptr;
  HGDIOBJ pen = nullptr;
  HGDIOBJ bitmap = nullptr;
  POINT position{};
  int rop2 = R2_COPYPEN;
  std::vector<DrawOp> ops;  // contexts without a window
};

// `dcs` maps handle values to contexts. `window_logs` keeps each window's operations after its
// contexts are deleted, until ClearDrawnOps or the sweep removes them. `saved` holds each handle's
// SaveDC stack, and `next` is the next handle value to give out.
struct DcTable {
  std::mutex lock;
  std::map<std::uintptr_t, DeviceContext> dcs;
  std::map<HWND, std::vector<DrawOp>> window_logs;
  std::map<std::uintptr_t, std::vector<DeviceContext>> saved;
  std::uintptr_t next = 0x40000;
};

DcTable& Dcs() {
  static DcTable* table = new DcTable;  // lives until exit
  return *table;
}

// Drops the logs of windows that no longer exist, once there are many.
void DropDeadLogs(DcTable& t) {
  std::vector<HWND> windows;
  {
    std::lock_guard<std::mutex> g(t.lock);
    // The sweep runs only once more than kLoggedWindowsBeforeSweep windows have logs; it works on
    // a snapshot of their handles.
    if (t.window_logs.size() <= kLoggedWindowsBeforeSweep) return;
    for (const auto& e : t.window_logs) windows.push_back(e.first);
  }
  // Asked outside the lock: the window table has a lock of its own.
  std::erase_if(windows, [](HWND w) { return IsWindow(w); });
  std::lock_guard<std::mutex> g(t.lock);
  for (HWND w : windows) t.window_logs.erase(w);
}

HDC NewDc(HWND hwnd, bool printer) {
  DcTable& t = Dcs();
  // Only contexts for a window trigger the sweep.
  if (hwnd) DropDeadLogs(t);
  std::lock_guard<std::mutex> g(t.lock);
  const std::uintptr_t key = t.next;
  // Handle values only grow, in steps of 4, so a deleted handle is never given out again and later
  // calls on it fail the lookup.
  t.next += 4;
  DeviceContext dc;
  dc.hwnd = hwnd;
  dc.printer = printer;
  t.dcs[key] = dc;
  return reinterpret_cast<HDC>(key);
}

// Runs `fn` on the context under the table lock; false for a bad handle.
template <class Fn>
bool WithDc(HDC hdc, Fn&& fn) {
  DcTable& t = Dcs();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.dcs.find(reinterpret_cast<std::uintptr_t>(hdc));
  if (it == t.dcs.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // `fn` runs with the table lock held, so it must not call anything that takes this lock again,
  // such as WithDc or RecordOn.
  fn(it->second);
  return true;
}

void Record(DcTable& t, DeviceContext& dc, DrawOp op) {
  // All contexts of one window append to the same log, so their operations outlive DeleteDC and
  // ReleaseDC.
  std::vector<DrawOp>& log = dc.hwnd ? t.window_logs[dc.hwnd] : dc.ops;
  if (log.size() >= kMaxLoggedOps)
    log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(kMaxLoggedOps / 2));
  log.push_back(std::move(op));
}

bool RecordOn(HDC hdc, DrawOp op) {
  return WithDc(hdc, [&](DeviceContext& dc) { Record(Dcs(), dc, std::move(op)); });
}

// Replaces a field of the context; the old value, or `failed` for a bad handle.
template <class T>
T Swap(HDC hdc, T DeviceContext::*field, T value, T failed) {
  T previous = failed;
  // For a bad handle WithDc leaves `previous` at `failed` and sets ERROR_INVALID_HANDLE.
  WithDc(hdc, [&](DeviceContext& dc) { previous = std::exchange(dc.*field, value); });
  return previous;
}

template <class T>
T Read(HDC hdc, T DeviceContext::*field, T failed) {
  T value = failed;
  WithDc(hdc, [&](DeviceContext& dc) { value = dc.*field; });
  return value;
}

LOGFONTA SelectedFont(HDC hdc) {
  HGDIOBJ font = nullptr;
  // The handle is read under the table lock and looked up after it is released; a missing or
  // non-font object falls back to DefaultFont.
  WithDc(hdc, [&](DeviceContext& dc) { font = dc.font; });
  auto o = font ? FindGdiObject(font) : nullptr;
  return o && o->type == OBJ_FONT ? o->font : DefaultFont();
}

// A brush handle or a system colour given as index + 1.
bool BrushColor(HBRUSH brush, COLORREF* color) {
  const auto value = reinterpret_cast<std::uintptr_t>(brush);
  // Small values are taken as a system colour index plus one; for example, a brush value of 6
  // reads GetSysColor(5).
  if (value >= 1 && value <= 31) {
    *color = GetSysColor(static_cast<int>(value - 1));
    return true;
  }
  auto o = FindGdiObject(brush);
  if (!o || o->type != OBJ_BRUSH) return false;
  *color = o->brush.lbColor;
  // A BS_NULL brush still reports its colour but returns false, so FillRect, FrameRect and
  // FrameRgn record nothing with it.
  return o->brush.lbStyle != BS_NULL;
}

// Records a rectangle filled or framed with a brush; 1, or 0 on failure.
int RecordBrushRect(HDC hdc, const RECT* rect, HBRUSH brush, const char* kind) {
  COLORREF color = 0;
  if (!rect || !BrushColor(brush, &color)) return 0;
  DrawOp op;
  op.kind = kind;
  op.rect = *rect;
  op.color = color;
  return RecordOn(hdc, std::move(op)) ? 1 : 0;
}

// Removes single '&' prefixes ("&&" shows one '&').
std::string StripPrefixes(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A '&' with a character after it is dropped and that character kept, while a trailing '&' is
    // dropped: "&File && Save&" gives "File & Save".
    if (s[i] == '&' && i + 1 < s.size())
      ++i;
    else if (s[i] == '&')
      continue;
    out += s[i];
  }
  return out;
}

// Cuts `line` so that it and "..." fit into `width`.
std::string EndEllipsis(const LOGFONTA& font, const std::string& line, int width) {
  if (TextWidth(font, line) <= width) return line;
  std::string cut = line;
  while (!cut.empty() && TextWidth(font, cut + "...") > width) cut.pop_back();
  return cut + "...";
}

// Splits into lines: at line breaks unless single line; with word breaks also
// where a word would pass the right edge.
std::vector<std::string> Lines(const LOGFONTA& font, const std::string& text, UINT format, int width) {
  // With DT_SINGLELINE, line feeds become spaces and carriage returns are removed, so "a\r\nb"
  // becomes "a b".
  if (format & DT_SINGLELINE) {
    std::string one = text;
    std::replace(one.begin(), one.end(), '\n', ' ');
    one.erase(std::remove(one.begin(), one.end(), '\r'), one.end());
    return {one};
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    // Each '\n' starts a new paragraph, and a '\r' before it is removed, so CRLF and LF split
    // alike; an empty text gives one empty line.
    std::size_t nl = text.find('\n', start);
    std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!para.empty() && para.back() == '\r') para.pop_back();
    if (!(format & DT_WORDBREAK)) {
      lines.push_back(para);
    } else {
      std::string line;
      std::size_t i = 0;
      // Words are split at single spaces, so runs of spaces survive as empty words. A word that
      // would make the line wider than `width` starts a new line, but a single word wider than
      // `width` is never split.
      while (i <= para.size()) {
        std::size_t sp = para.find(' ', i);
        std::string word = para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
        std::string candidate = line.empty() ? word : line + " " + word;
        if (!line.empty() && TextWidth(font, candidate) > width) {
          lines.push_back(line);
          line = word;
        } else {
          line = candidate;
        }
        if (sp == std::string::npos) break;
        i = sp + 1;
      }
      lines.push_back(line);
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

}  // namespace
}  // namespace kt::ui::detail

using namespace kt::ui::detail;
using kt::ui::DrawOp;

HDC GetDC(HWND hwnd) {
  // A null `hwnd` is allowed and gives a context with no window, which records into its own `ops`.
  if (hwnd && !IsWindow(hwnd)) return InvalidWindow(nullptr);
  return NewDc(hwnd, false);
}

HDC GetWindowDC(HWND hwnd) { return GetDC(hwnd); }

// The window argument is ignored; any handle is freed the way DeleteDC frees it.
int ReleaseDC(HWND, HDC hdc) { return DeleteDC(hdc); }

HDC CreateCompatibleDC(HDC) { return NewDc(nullptr, false); }

HDC kt::ui::CreatePrinterDC() { return NewDc(nullptr, true); }

BOOL DeleteDC(HDC hdc) {
  DcTable& t = Dcs();
  std::lock_guard<std::mutex> g(t.lock);
  // The handle's saved states go with it, but the window's log stays.
  t.saved.erase(reinterpret_cast<std::uintptr_t>(hdc));
  return t.dcs.erase(reinterpret_cast<std::uintptr_t>(hdc)) ? TRUE : FALSE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
  if (!paint || !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  *paint = PAINTSTRUCT{};
  // The paint rectangle is always the whole client area, and the whole window is validated before
  // any drawing.
  GetClientRect(hwnd, &paint->rcPaint);
  ValidateRect(hwnd, nullptr);
  paint->hdc = NewDc(hwnd, false);
  return paint->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) { return paint ? DeleteDC(paint->hdc) : FALSE; }

HWND WindowFromDC(HDC hdc) {
  HWND hwnd = nullptr;
  WithDc(hdc, [&](DeviceContext& dc) { hwnd = dc.hwnd; });
  return hwnd;
}

int GetDeviceCaps(HDC hdc, int index) {
  bool printer = false;
  // A bad handle and any unlisted index both give 0. Printer contexts report 600 pixels per inch
  // and display contexts 96.
  if (!WithDc(hdc, [&](DeviceContext& dc) { printer = dc.printer; })) return 0;
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
      return printer ? 600 : 96;
    case TECHNOLOGY:
      return printer ? DT_RASPRINTER : DT_RASDISPLAY;
    case HORZRES:
      return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES:
      return GetSystemMetrics(SM_CYSCREEN);
    case BITSPIXEL:
      return 32;
    default:
      return 0;
  }
}

int SaveDC(HDC hdc) {
  DcTable& t = Dcs();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.dcs.find(reinterpret_cast<std::uintptr_t>(hdc));
  if (it == t.dcs.end()) return 0;
  auto& stack = t.saved[it->first];
  DeviceContext copy = it->second;
  // Saved states carry no operations, and the return value is the new depth: 1 after the first
  // save.
  copy.ops.clear();
  stack.push_back(copy);
  return static_cast<int>(stack.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
  DcTable& t = Dcs();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.dcs.find(reinterpret_cast<std::uintptr_t>(hdc));
  auto& stack = t.saved[reinterpret_cast<std::uintptr_t>(hdc)];
  if (it == t.dcs.end() || stack.empty()) return FALSE;
  // A negative `saved` counts back from the top, clamped to the oldest state: with 3 saved states,
  // -1 gives level 3 and -5 gives level 1. A positive value names the level directly, and 0 or a
  // level above the depth fails.
  std::size_t level = saved < 0 ? stack.size() - std::min(stack.size(), static_cast<std::size_t>(-saved)) + 1
                                : static_cast<std::size_t>(saved);
  if (level == 0 || level > stack.size()) return FALSE;
  // Restoring brings back the colours, modes, objects and position but not the recorded
  // operations, and it drops the restored level and every level above it.
  std::vector<DrawOp> ops = std::move(it->second.ops);
  it->second = stack[level - 1];
  it->second.ops = std::move(ops);
  stack.resize(level - 1);
  return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  auto o = FindGdiObject(object);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ previous = nullptr;
  bool ok = WithDc(hdc, [&](DeviceContext& dc) {
    // Any object type other than font, brush or pen is stored in the bitmap slot.
    HGDIOBJ* slot = o->type == OBJ_FONT    ? &dc.font
                    : o->type == OBJ_BRUSH ? &dc.brush
                    : o->type == OBJ_PEN   ? &dc.pen
                                           : &dc.bitmap;
    previous = *slot;
    *slot = object;
  });
  if (!ok) return nullptr;
  if (!previous) {
    // A slot never set before reports the stock object of its type; for a bitmap it reports null.
    previous = o->type == OBJ_FONT    ? GetStockObject(DEFAULT_GUI_FONT)
               : o->type == OBJ_BRUSH ? GetStockObject(WHITE_BRUSH)
               : o->type == OBJ_PEN   ? GetStockObject(BLACK_PEN)
                                      : nullptr;
  }
  return previous;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  HGDIOBJ current = nullptr;
  WithDc(hdc, [&](DeviceContext& dc) {
    current = type == OBJ_FONT    ? dc.font
              : type == OBJ_BRUSH ? dc.brush
              : type == OBJ_PEN   ? dc.pen
                                  : dc.bitmap;
  });
  // Only an empty font slot is filled in with the stock font; an empty brush, pen or bitmap slot
  // returns null.
  if (!current && type == OBJ_FONT) current = GetStockObject(DEFAULT_GUI_FONT);
  return current;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) { return Swap(hdc, &DeviceContext::text, color, CLR_INVALID); }
COLORREF GetTextColor(HDC hdc) { return Read(hdc, &DeviceContext::text, CLR_INVALID); }
COLORREF SetBkColor(HDC hdc, COLORREF color) {
  return Swap(hdc, &DeviceContext::background, color, CLR_INVALID);
}
COLORREF GetBkColor(HDC hdc) { return Read(hdc, &DeviceContext::background, CLR_INVALID); }

int SetBkMode(HDC hdc, int mode) {
  // Any other mode returns 0 and leaves the context unchanged.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return Swap(hdc, &DeviceContext::background_mode, mode, 0);
}

int GetBkMode(HDC hdc) { return Read(hdc, &DeviceContext::background_mode, 0); }

BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA metrics) {
  // The empty callback only checks that the handle is valid, setting ERROR_INVALID_HANDLE if it is
  // not.
  if (!metrics || !WithDc(hdc, [](DeviceContext&) {})) return FALSE;
  *metrics = FontMetrics(SelectedFont(hdc));
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, LPSIZE size) {
  // A null text is accepted for length 0 and measures as the empty string.
  if (!size || (!text && length > 0) || length < 0 || !WithDc(hdc, [](DeviceContext&) {})) return FALSE;
  const LOGFONTA font = SelectedFont(hdc);
  size->cx = TextWidth(font, std::string(text ? text : "", static_cast<std::size_t>(length)));
  size->cy = FontMetrics(font).tmHeight;
  return TRUE;
}

int DrawTextA(HDC hdc, LPCSTR text, int length, LPRECT rect, UINT format) {
  if (!text || !rect || !WithDc(hdc, [](DeviceContext&) {})) return 0;
  std::string s =
      length < 0 ? std::string(text) : std::string(text, strnlen(text, static_cast<std::size_t>(length)));
  if (!(format & DT_NOPREFIX)) s = StripPrefixes(s);
  const LOGFONTA font = SelectedFont(hdc);
  const TEXTMETRICA tm = FontMetrics(font);
  const int width = rect->right - rect->left;
  std::vector<std::string> lines = Lines(font, s, format, width);
  // The lines before the ellipsis: a display draws them in a real font, whose
  // widths differ from our metrics, and may have the room for more of them.
  std::string whole;
  // All three ellipsis styles cut at the end of each line in the same way; `whole` keeps the uncut
  // lines joined by '\n'.
  if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) {
    for (auto& line : lines) {
      if (&line != &lines.front()) whole += '\n';
      whole += line;
      line = EndEllipsis(font, line, width);
    }
  }
  int text_width = 0;
  for (const auto& line : lines) text_width = std::max(text_width, TextWidth(font, line));
  // Height is the line count times tmHeight: 3 lines of 16 give 48. DT_CALCRECT resizes the rect
  // to the widest line and returns before anything is recorded.
  const int height = static_cast<int>(lines.size()) * tm.tmHeight;
  if (format & DT_CALCRECT) {
    rect->right = rect->left + text_width;
    rect->bottom = rect->top + height;
    return height;
  }
  int y = rect->top;
  // Vertical placement applies only to single lines, and DT_BOTTOM wins over DT_VCENTER: with top
  // 0, bottom 40 and height 16, DT_VCENTER puts y at 12.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - height) / 2;
    if (format & DT_BOTTOM) y = rect->bottom - height;
  }
  std::string shown;
  // The bounds start crossed so that the min and max taken over the lines give their union;
  // DT_CENTER wins over DT_RIGHT, and a 40-wide line in a 100-wide rect is centred at left + 30.
  int left = rect->right;
  int right = rect->left;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int w = TextWidth(font, lines[i]);
    const int x = (format & DT_CENTER)  ? rect->left + (width - w) / 2
                  : (format & DT_RIGHT) ? rect->right - w
                                        : rect->left;
    left = std::min(left, x);
    right = std::max(right, x + w);
    if (i) shown += '\n';
    shown += lines[i];
  }
  DrawOp op;
  op.kind = "text";
  op.rect = RECT{left, y, right, y + height};
  op.clip = *rect;
  op.text = shown;
  // `whole_text` is kept only when the ellipsis actually changed some line.
  if (!whole.empty() && whole != shown) op.whole_text = std::move(whole);
  op.flags = format;
  op.font_face = font.lfFaceName;
  op.font_height = tm.tmHeight;
  op.font_weight = tm.tmWeight;
  op.font_underline = font.lfUnderline != 0;
  // The colours and background mode are read at the time of recording, under a separate lock.
  WithDc(hdc, [&](DeviceContext& dc) {
    op.color = dc.text;
    op.background = dc.background;
    op.background_mode = dc.background_mode;
  });
  RecordOn(hdc, std::move(op));
  return height;
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length) {
  if (!text || length < 0) return FALSE;
  // The large rectangle keeps the single line from ever being cut; an empty text still counts as
  // success.
  RECT r{x, y, x + 0x7FFF, y + 0x7FFF};
  return DrawTextA(hdc, text, length, &r, DT_NOPREFIX | DT_SINGLELINE | DT_NOCLIP) > 0 || length == 0;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) { return RecordBrushRect(hdc, rect, brush, "fill"); }

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) { return RecordBrushRect(hdc, rect, brush, "frame"); }

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  DrawOp op;
  op.kind = "rectangle";
  op.rect = RECT{left, top, right, bottom};
  HGDIOBJ brush = nullptr;
  WithDc(hdc, [&](DeviceContext& dc) { brush = dc.brush; });
  // With no brush selected the rectangle is white; BrushColor's result is ignored, so a BS_NULL
  // brush still gives its colour. The pen is not recorded.
  COLORREF color = RGB(255, 255, 255);
  if (brush) BrushColor(static_cast<HBRUSH>(brush), &color);
  op.color = color;
  return RecordOn(hdc, std::move(op));
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous) {
  return WithDc(hdc, [&](DeviceContext& dc) {
    if (previous) *previous = dc.position;
    dc.position = POINT{x, y};
  });
}

BOOL LineTo(HDC hdc, int x, int y) {
  DrawOp op;
  op.kind = "line";
  bool ok = WithDc(hdc, [&](DeviceContext& dc) {
    // The line's start point goes into left and top and its end into right and bottom; the current
    // position then moves to the end.
    op.rect = RECT{dc.position.x, dc.position.y, x, y};
    auto pen = dc.pen ? FindGdiObject(dc.pen) : nullptr;
    // With no pen selected, or an unknown handle, the line is black.
    op.color = pen ? pen->pen_color : RGB(0, 0, 0);
    dc.position = POINT{x, y};
  });
  return ok && RecordOn(hdc, std::move(op));
}

BOOL DrawFrameControl(HDC hdc, LPRECT rect, UINT type, UINT state) {
  if (!rect) return FALSE;
  DrawOp op;
  op.kind = "frame-control";
  op.rect = *rect;
  // The control type fills the high 16 bits and the state the low 16: type 4 with state 0x0400
  // gives 0x00040400.
  op.flags = (type << 16) | (state & 0xFFFF);
  return RecordOn(hdc, std::move(op));
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
  if (!rect) return FALSE;
  DrawOp op;
  op.kind = "focus-rect";
  op.rect = *rect;
  return RecordOn(hdc, std::move(op));
}

BOOL BitBlt(HDC hdc, int x, int y, int width, int height, HDC source, int, int, DWORD rop) {
  DrawOp op;
  op.kind = "blt";
  op.rect = RECT{x, y, x + width, y + height};
  op.flags = rop;
  // The source coordinates are not used; only the source handle and the raster operation are
  // recorded.
  op.source = source;
  return RecordOn(hdc, std::move(op));
}

std::vector<DrawOp> kt::ui::DrawnOps(HWND hwnd) {
  DcTable& t = Dcs();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.window_logs.find(hwnd);
  // Returns a copy, so the caller's vector does not change as the window draws more.
  return it == t.window_logs.end() ? std::vector<DrawOp>{} : it->second;
}

void kt::ui::ClearDrawnOps(HWND hwnd) {
  DcTable& t = Dcs();
  std::lock_guard<std::mutex> g(t.lock);
  t.window_logs.erase(hwnd);
}

std::vector<DrawOp> kt::ui::DcOps(HDC hdc) {
  std::vector<DrawOp> ops;
  WithDc(hdc, [&](DeviceContext& dc) { ops = dc.ops; });
  return ops;
}

void kt::ui::RecordDrawOp(HDC hdc, DrawOp op) { RecordOn(hdc, std::move(op)); }

int SetROP2(HDC hdc, int mode) {
  // Modes outside R2_BLACK to R2_WHITE return 0 and leave the context unchanged.
  if (mode < R2_BLACK || mode > R2_WHITE) return 0;
  return Swap(hdc, &DeviceContext::rop2, mode, 0);
}

int GetROP2(HDC hdc) { return Read(hdc, &DeviceContext::rop2, 0); }

BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height) {
  COLORREF color = 0;
  RECT box{};
  if (!BrushColor(brush, &color) || GetRgnBox(region, &box) == ERROR) return FALSE;
  DrawOp op;
  op.kind = "frame-region";
  op.rect = box;
  op.color = color;
  op.region = kt::ui::RegionRects(region);
  op.frame_size = SIZE{width, height};
  // `flags` carries the context's current ROP2 mode.
  bool ok = WithDc(hdc, [&](DeviceContext& dc) { op.flags = static_cast<UINT>(dc.rop2); });
  return ok && RecordOn(hdc, std::move(op));
}

std::size_t kt::ui::LiveDeviceContexts() {
  DcTable& t = Dcs();
  std::lock_guard<std::mutex> g(t.lock);
  return t.dcs.size();
}
