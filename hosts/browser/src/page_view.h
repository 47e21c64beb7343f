// The page area of the browser window: a child window that shows the page's
// text as a browser reads it (its frames' after it), its links in the link
// colour and underlined unless their style says otherwise, lines broken at
// the window's width. A page longer than the window scrolls by lines: its
// scroll bar shows, and the bar and the wheel move it (a new page shows from
// its top; the same page read again keeps its place). A click on a link
// (button down and up on the same link) hands that link to the browser,
// which follows it as a click in the page does.
//
// The page's document is what it shows: Show reads it again and repaints
// only when the reading changed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "browser/html_document.h"
#include "win32/gdi.h"
#include "win32/window.h"

namespace browserhost {

class PageView {
 public:
  using FollowLink = std::function<void(const ComPtr<IHTMLElement>& link)>;

  // Makes the view as a child of `parent` at `area` (client co-ordinates).
  PageView(HWND parent, const RECT& area, FollowLink follow);
  ~PageView();
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;

  HWND Window() const { return window_; }
  // Reads the page (null: none shown) and repaints when what it shows changed.
  void Show(kt::browser::HtmlDocument* page);

  // A stretch of text on one line of one piece, where it lies on the page
  // (client co-ordinates with the page scrolled to its top).
  struct Run {
    RECT box{};
    std::string text;  // UTF-8
    std::size_t piece = 0;
  };
  const std::vector<Run>& Runs() const { return runs_; }
  const std::vector<kt::browser::PagePiece>& Pieces() const { return pieces_; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  // Breaks the pieces into runs at the window's width, and tells the
  // window's scroll bar the page's lines.
  void Lay();
  void Paint();
  // The piece of the link at `at` (client co-ordinates), or null.
  const kt::browser::PagePiece* LinkAt(POINT at) const;
  // Scrolling: makes `line` the first line shown, within what the page
  // leaves; the bar's request (WM_VSCROLL); a turn of the wheel.
  void ScrollTo(int line);
  void Scroll(WORD request);
  void Wheel(int delta);
  // Whole lines the window shows.
  int PageLines() const;

  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  HFONT link_font_ = nullptr;  // underlined
  FollowLink follow_;
  ComPtr<kt::browser::HtmlDocument> page_;
  std::vector<kt::browser::PagePiece> pieces_;
  std::vector<Run> runs_;
  const void* pressed_ = nullptr;  // the link the button went down on
  int line_ = 1;                   // a line's height
  int lines_ = 0;                  // the lines the page takes
  int top_ = 0;                    // the first line shown
  int wheel_ = 0;                  // a turn of the wheel not yet a whole line
};

}  // namespace browserhost
