#include "page_view.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "com/variant_value.h"
#include "win32/messages.h"
#include "win32/scroll_bar.h"

namespace browserhost {
namespace {

constexpr const char* kPageClass = "BrowserPage";
constexpr int kMargin = 8;
constexpr int kLineGap = 4;
// What is read of a page (and its frames) at most: far more than a window shows.
constexpr std::size_t kReadLimit = 64 * 1024;
constexpr int kFrameDepth = 8;
constexpr COLORREF kLinkColour = RGB(0, 0, 0xEE);

// The page's font: its em on the screen is 12 pixels (a character height
// of 13 less its leading).
HFONT PageFont(bool underline) {
  LOGFONTA f{};
  f.lfHeight = -13;
  f.lfWeight = FW_NORMAL;
  f.lfUnderline = underline ? 1 : 0;
  f.lfCharSet = DEFAULT_CHARSET;
  std::strncpy(f.lfFaceName, "Sans", LF_FACESIZE - 1);
  return CreateFontIndirectA(&f);
}

// Advance widths of the printable ASCII characters in the screen's sans face
// (as the display shows our fonts: condensed), in 1/2048 em, so that a line
// broken here shows as broken and each piece of it where it was put; our
// window system's metrics give every character one width.
constexpr unsigned short kAdvance[95] = {
    585,  738,  847,  1544, 1172, 1751, 1437, 506,  719,  719,  921,  1544, 585,  665,  585,  621,
    1172, 1172, 1172, 1172, 1172, 1172, 1172, 1172, 1172, 1172, 621,  621,  1544, 1544, 1544, 978,
    1843, 1260, 1264, 1287, 1419, 1164, 1060, 1428, 1386, 543,  543,  1208, 1026, 1590, 1378, 1450,
    1111, 1450, 1280, 1170, 1125, 1349, 1260, 1822, 1262, 1125, 1262, 719,  621,  719,  1544, 921,
    921,  1129, 1170, 1013, 1170, 1134, 648,  1170, 1168, 512,  512,  1067, 512,  1795, 1168, 1127,
    1170, 1170, 757,  960,  722,  1168, 1090, 1507, 1090, 1090, 967,  1172, 621,  1172, 1544};
constexpr long kPageEm = 12;
constexpr unsigned short kOtherAdvance = 1172;  // a character beyond ASCII: as wide as a digit

int ShownWidth(std::string_view utf8) {
  long units = 0;
  for (const unsigned char c : utf8) {
    if (c >= 32 && c < 127) {
      units += kAdvance[c - 32];
    } else if (c == '\t') {
      units += 4 * kAdvance[0];
    } else if ((c & 0xC0) != 0x80) {
      units += kOtherAdvance;
    }
  }
  return static_cast<int>((units * kPageEm + 2047) / 2048);
}

// Room a run's box has past its text: the screen's rounding never squeezes it.
constexpr int kRunSlack = 2;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The value of one declaration of an inline style ("color: #1234AB;
// text-decoration: none"), without its surrounding spaces; empty when absent.
std::string StyleValue(const std::string& style, const std::string& name) {
  const std::string lower = Lower(style);
  for (std::size_t at = 0; (at = lower.find(name, at)) != std::string::npos; at += name.size()) {
    if (at > 0 && lower[at - 1] != ';' && lower[at - 1] != ' ') continue;
    std::size_t colon = lower.find_first_not_of(' ', at + name.size());
    if (colon == std::string::npos || lower[colon] != ':') continue;
    const std::size_t begin = lower.find_first_not_of(' ', colon + 1);
    if (begin == std::string::npos) return {};
    std::size_t end = lower.find(';', begin);
    if (end == std::string::npos) end = lower.size();
    while (end > begin && lower[end - 1] == ' ') --end;
    return lower.substr(begin, end - begin);
  }
  return {};
}

// A link's colour: its style's "#rrggbb", else the browser's link blue.
COLORREF LinkColour(const std::string& style) {
  const std::string value = StyleValue(style, "color");
  if (value.size() != 7 || value[0] != '#' || !std::all_of(value.begin() + 1, value.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c));
      }))
    return kLinkColour;
  const unsigned long rgb = std::strtoul(value.c_str() + 1, nullptr, 16);
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

bool Underlined(const std::string& style) { return StyleValue(style, "text-decoration") != "none"; }

bool SamePieces(const std::vector<kt::browser::PagePiece>& a, const std::vector<kt::browser::PagePiece>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.text == y.text && x.link_node == y.link_node && x.link_style == y.link_style;
  });
}

// The page's pieces, then each loaded frame's after an empty line.
void ReadAll(kt::browser::HtmlDocument* page, int depth, std::vector<kt::browser::PagePiece>* out,
             std::size_t* left) {
  for (kt::browser::PagePiece& piece : page->ReadPieces(*left)) {
    *left -= std::min(*left, piece.text.size());
    out->push_back(std::move(piece));
  }
  if (depth >= kFrameDepth) return;
  for (const auto& frame : page->Frames()) {
    if (!frame || *left == 0) continue;
    if (!out->empty()) out->push_back(kt::browser::PagePiece{u"\n\n", nullptr, nullptr, {}});
    ReadAll(frame.Get(), depth + 1, out, left);
  }
}

void RegisterPageClass() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = kPageClass;
  wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
  RegisterClassA(&wc);  // already there is fine
}

}  // namespace

PageView::PageView(HWND parent, const RECT& area, FollowLink follow) : follow_(std::move(follow)) {
  RegisterPageClass();
  font_ = PageFont(false);
  link_font_ = PageFont(true);
  window_ =
      CreateWindowExA(0, kPageClass, "", WS_CHILD | WS_VISIBLE, area.left, area.top, area.right - area.left,
                      area.bottom - area.top, parent, nullptr, nullptr, nullptr);
  if (window_) {
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PageView::Proc));
  }
}

PageView::~PageView() {
  if (window_ && IsWindow(window_)) {
    SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  DeleteObject(font_);
  DeleteObject(link_font_);
}

void PageView::Show(kt::browser::HtmlDocument* page) {
  std::vector<kt::browser::PagePiece> pieces;
  std::size_t left = kReadLimit;
  if (page) ReadAll(page, 0, &pieces, &left);
  if (page == page_.Get() && SamePieces(pieces, pieces_)) return;
  if (page != page_.Get()) top_ = 0;
  page_ = page;
  pieces_ = std::move(pieces);
  pressed_ = nullptr;
  Lay();
  InvalidateRect(window_, nullptr, TRUE);
}

void PageView::Lay() {
  runs_.clear();
  RECT client{};
  if (!window_ || !GetClientRect(window_, &client)) return;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return;
  HGDIOBJ old = SelectObject(dc, font_);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  const int line = tm.tmHeight + kLineGap;
  line_ = std::max(1, line);
  const int right = std::max<int>(kMargin + 1, client.right - kMargin);
  int x = kMargin, y = kMargin;
  bool line_used = false;  // a word shows on this line
  int gap = 0;             // white space read since the last word, shown before the next one on its line
  std::string gap_text;
  std::size_t open = runs_.size();  // the run the next word may join (none: runs_.size())
  const auto new_line = [&] {
    x = kMargin;
    y += line;
    line_used = false;
    gap = 0;
    gap_text.clear();
    open = runs_.size();
  };
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    const std::string text = kt::com::Utf8FromUtf16(pieces_[i].text);
    for (std::size_t at = 0; at < text.size();) {
      const char c = text[at];
      if (c == '\n') {
        new_line();
        ++at;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r') {
        if (line_used) {
          gap += ShownWidth(std::string(1, c == '\r' ? ' ' : c));
          gap_text += c == '\t' ? ' ' : c;
        }
        ++at;
        continue;
      }
      const std::size_t end = std::min(text.find_first_of(" \t\r\n", at), text.size());
      const std::string word = text.substr(at, end - at);
      at = end;
      const int w = ShownWidth(word);
      if (line_used && x + gap + w > right) new_line();
      x += line_used ? gap : 0;
      if (open < runs_.size() && runs_[open].piece == i) {
        runs_[open].text += gap_text + word;
        runs_[open].box.right = x + w + kRunSlack;
      } else {
        runs_.push_back(Run{RECT{x, y, x + w + kRunSlack, y + static_cast<LONG>(tm.tmHeight)}, word, i});
        open = runs_.size() - 1;
      }
      x += w;
      gap = 0;
      gap_text.clear();
      line_used = true;
    }
    // A word of the next piece starts a run of its own.
    open = runs_.size();
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  // The page's lines, its margins included, for the scroll bar.
  lines_ = (y + (line_used ? line : 0) + kMargin + line_ - 1) / line_;
  ScrollTo(top_);
}

int PageView::PageLines() const {
  RECT client{};
  GetClientRect(window_, &client);
  return std::max(1, static_cast<int>(client.bottom) / line_);
}

void PageView::ScrollTo(int line) {
  if (!window_) return;
  SCROLLINFO bar{sizeof bar,
                 SIF_RANGE | SIF_PAGE | SIF_POS,
                 0,
                 std::max(0, lines_ - 1),
                 static_cast<UINT>(PageLines()),
                 line,
                 0};
  // The bar keeps the line within what the page leaves; its coming or going
  // lays the page out again (WM_SIZE), which may move it again.
  SetScrollInfo(window_, SB_VERT, &bar, TRUE);
  SCROLLINFO now{sizeof now, SIF_POS, 0, 0, 0, 0, 0};
  GetScrollInfo(window_, SB_VERT, &now);
  if (now.nPos == top_) return;
  top_ = now.nPos;
  InvalidateRect(window_, nullptr, TRUE);
}

void PageView::Scroll(WORD request) {
  ScrollTo(kt::ui::ScrolledTop(window_, request, top_, PageLines(), lines_));
}

void PageView::Wheel(int delta) {
  const int moved = kt::ui::WheelLines(delta, &wheel_);
  if (moved != 0) ScrollTo(top_ - moved);
}

void PageView::Paint() {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window_, &ps);
  if (!dc) return;
  RECT client{};
  GetClientRect(window_, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, font_);
  const int offset = top_ * line_;
  for (const Run& run : runs_) {
    // The lines in view, each whole.
    if (run.box.top < offset || run.box.bottom - offset > client.bottom) continue;
    const kt::browser::PagePiece& piece = pieces_[run.piece];
    const bool link = piece.link != nullptr;
    SelectObject(dc, link && Underlined(piece.link_style) ? link_font_ : font_);
    SetTextColor(dc, link ? LinkColour(piece.link_style) : GetSysColor(COLOR_WINDOWTEXT));
    RECT box = run.box;
    box.top -= offset;
    box.bottom -= offset;
    DrawTextA(dc, run.text.c_str(), static_cast<int>(run.text.size()), &box,
              DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  }
  SelectObject(dc, old);
  EndPaint(window_, &ps);
}

const kt::browser::PagePiece* PageView::LinkAt(POINT at) const {
  at.y += top_ * line_;
  for (const Run& run : runs_) {
    const kt::browser::PagePiece& piece = pieces_[run.piece];
    if (piece.link && at.x >= run.box.left && at.x < run.box.right && at.y >= run.box.top &&
        at.y < run.box.bottom)
      return &piece;
  }
  return nullptr;
}

LRESULT CALLBACK PageView::Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<PageView*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcA(hwnd, msg, wparam, lparam);
  switch (msg) {
    case WM_PAINT:
      self->Paint();
      return 0;
    case WM_SIZE:
      self->Lay();
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_VSCROLL:
      self->Scroll(LOWORD(wparam));
      return 0;
    case WM_MOUSEWHEEL:
      self->Wheel(GET_WHEEL_DELTA_WPARAM(wparam));
      return 0;
    case WM_LBUTTONDOWN: {
      const kt::browser::PagePiece* piece = self->LinkAt(POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
      self->pressed_ = piece ? piece->link_node : nullptr;
      return 0;
    }
    case WM_LBUTTONUP: {
      const kt::browser::PagePiece* piece = self->LinkAt(POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
      const bool same = piece && piece->link_node == self->pressed_;
      self->pressed_ = nullptr;
      // Following the link may load another page, and this view with it.
      if (same) {
        const ComPtr<IHTMLElement> link = piece->link;
        self->follow_(link);
      }
      return 0;
    }
    default:
      return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
}

}  // namespace browserhost
