// CResizeCtrl: keeps the children of a resizable window in proportion.
//
// Each registered child takes four shares of the parent's size change, in
// parts of a scale (100 here): how much of the width change moves its left
// edge, how much of the height change moves its top edge, and how much of
// each change its width and height grow by. The object subclasses the parent
// to see its sizing messages, clamps its tracking size, can give it a
// resizing frame (and then drags that frame itself) and can draw a size grip.
//
//   static const CResizeInfo kLayout[] = {{1011, 100, 100, 0, 0}, {1297, 0, 100, 40, 0}, {0, 0, 0, 0, 0}};
//   m_resize.Create(m_hWnd, TRUE, 100);
//   m_resize.AddControls(kLayout);
//   m_resize.SetMinTrackSize();
//   m_resize.SetMaxTrackSize(825, 825);
#pragma once

#include <vector>

#include "win32/window_layout.h"

// One entry of a layout table: a control id and its shares. A table ends at
// the first entry whose id is 0 or less.
struct CResizeInfo {
  int id;
  int left;
  int top;
  int width;
  int height;
};

namespace kt::client {

// Applies `share` parts (of `scale`) of `change` to `value`, carrying the
// fraction in `remainder` from one resize to the next. With `clamp` a value
// that would turn negative stays 0 and its debt is kept in the remainder.
void ApplyShare(LONG& value, int change, int share, int& remainder, int scale, bool clamp);

// A share set is valid when every share lies in 0..scale and neither left +
// width nor top + height exceeds the scale.
bool ValidShares(int left, int top, int width, int height, int scale);

// The size grip: the bottom-right corner of a client rectangle, one vertical
// scroll bar wide and one horizontal scroll bar high.
RECT GripRect(const RECT& client);

}  // namespace kt::client

class CResizeCtrl {
 public:
  CResizeCtrl();
  virtual ~CResizeCtrl();
  CResizeCtrl(const CResizeCtrl&) = delete;
  CResizeCtrl& operator=(const CResizeCtrl&) = delete;

  // FALSE when already created, the parent is not a window or the scale is
  // not positive. With `enable` the parent is subclassed at once.
  BOOL Create(HWND parent, BOOL enable = TRUE, int scale = 100);
  // Registers the table's entries in order; FALSE at the first entry that
  // cannot be registered (nothing from it on is registered).
  BOOL AddControls(const CResizeInfo* list);
  // FALSE for an invalid share set or a child that is not a window.
  BOOL Add(HWND child, int left, int top, int width, int height);

  // The parent's current window size becomes its smallest tracking size.
  void SetMinTrackSize();
  void SetMaxTrackSize(int width, int height);
  void SetGripVisible(BOOL visible);
  // Adds (TRUE) or removes (FALSE) the parent's resizing frame, keeping its
  // client area where it is on the screen.
  void SetResizable(BOOL resizable);

  BOOL IsEnabled() const { return m_enabled; }
  SIZE GetMinTrackSize() const { return SIZE{m_minTrackWidth, m_minTrackHeight}; }
  SIZE GetMaxTrackSize() const { return SIZE{m_maxTrackWidth, m_maxTrackHeight}; }
  RECT GetGripRect() const { return m_gripRect; }

 private:
  struct Item {
    HWND wnd;
    int remainder[4];  // left, top, width, height
    int share[4];
  };

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  // True when the message was handled here; `result` is then its answer.
  bool Process(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  LRESULT CallPrevious(UINT message, WPARAM wParam, LPARAM lParam);

  void Enable();
  void Disable();
  void Layout(int cx, int cy);
  void UpdateGrip();
  void BeginDrag(int edge, POINT screen);
  void Drag(POINT screen);
  // Sets the parent's window rectangle (screen co-ordinates).
  void MoveParent(const RECT& screen);

  BOOL m_sizable = FALSE;
  WNDPROC m_previous = nullptr;
  BOOL m_enabled = FALSE;
  int m_scale = 100;
  HWND m_parent = nullptr;
  int m_lastWidth = 0;
  int m_lastHeight = 0;
  std::vector<Item> m_items;
  LONG m_maxTrackWidth = -1;
  LONG m_maxTrackHeight = -1;
  LONG m_minTrackWidth = -1;
  LONG m_minTrackHeight = -1;
  BOOL m_layoutBusy = FALSE;
  int m_dragEdge = 0;
  LONG m_dragOffsetX = 0;
  LONG m_dragOffsetY = 0;
  BOOL m_dragBusy = FALSE;
  RECT m_gripRect{};
  BOOL m_showGrip = FALSE;
  RECT m_windowRect{};
  bool m_created = false;
  bool m_trackSizesTaken = false;
};
