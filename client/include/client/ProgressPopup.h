// A small pop-up with one line of text and a progress bar, shown while the
// console works through many items. It has no button and disables nothing.
//
//   CProgressPopup progress;                  // on the caller's stack
//   if (count > 5) {
//     progress.Create(nullptr, "Removing parties...", 1);
//     progress.SetRange(0, count, 1);
//     progress.SetText("Removing parties...");
//   }
//   for (...) { ...; progress.StepIt(); }      // does nothing without a window
#pragma once

#include "afx/gdi_object.h"
#include "afx/progress_ctrl.h"
#include "afx/static.h"
#include "afx/wnd.h"

class CProgressPopup : public CWnd {
 public:
  CProgressPopup();
  ~CProgressPopup() override;

  // Makes, lays out and shows the window, owned by `pParent` or else the
  // main window; 1 when the window and both its controls exist, else 0 (and
  // no window is left behind).
  int Create(CWnd* pParent, LPCSTR pszText, int bSmooth);
  void SetRange(int nLower, int nUpper, int nStep = 1);
  // The new position; the stored one without a window.
  int StepIt();
  // printf-style, cut at 511 characters.
  void SetText(LPCSTR pszFormat, ...) __attribute__((format(printf, 2, 3)));
  // Gives the display its turn, then runs the messages waiting in this
  // thread's queue, for at most 20 ms (a flood that never empties the queue
  // does not hold the caller); a WM_QUIT met on the way is posted again for
  // the caller's loop.
  void PumpMessages();

  BOOL DestroyWindow() override;

 protected:
  afx_msg LRESULT OnEraseBkgnd(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void Layout(int nLines, int nWidth);
  void Show();

  CStatic m_Text;
  CProgressCtrl m_Bar;
  LPCSTR m_pszCancelLabel = " Cancel ";  // sizes the free space right of the bar
  CFont m_Font;
  int m_nPos = 0;
  int m_nStep = 1;
  int m_nUpper = 100;
  int m_nLower = 0;
  int m_nLines = 4;
};

namespace kt::client {

// The bar's position after one step: a step past `upper` starts again from
// the first step.
int NextProgressPosition(int position, int step, int upper);

// Where the pop-up's controls go, in client co-ordinates, and the size of
// its client area.
struct ProgressPopupLayout {
  RECT text;
  RECT bar;
  SIZE client;
};

// `line_height`: the height of "M" in the font; `label`: the extent of the
// cancel label followed by two spaces; `edge`: the sizes of a 3-D edge.
ProgressPopupLayout LayoutProgressPopup(int lines, int width, int line_height, SIZE label, SIZE edge);

}  // namespace kt::client
