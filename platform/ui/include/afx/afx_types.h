// Small value classes and the root classes of the class library.
#pragma once

#include "win32/window.h"

#define afx_msg
#ifndef PASCAL
#define PASCAL
#endif

// CPoint derives from POINT, so it can be passed wherever a POINT is expected.
class CPoint : public POINT {
 public:
  CPoint() : POINT{0, 0} {}
  CPoint(int x_, int y_) : POINT{x_, y_} {}
  explicit CPoint(POINT p) : POINT(p) {}
  // From the packed co-ordinates of a mouse message's lParam.
  explicit CPoint(LPARAM packed) : POINT{GET_X_LPARAM(packed), GET_Y_LPARAM(packed)} {}
  bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
};

class CSize : public SIZE {
 public:
  CSize() : SIZE{0, 0} {}
  CSize(int cx_, int cy_) : SIZE{cx_, cy_} {}
  bool operator==(const CSize& o) const { return cx == o.cx && cy == o.cy; }
};

class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& r) : RECT(r) {}  // NOLINT: converts as the class library's does
  // Width and Height go negative for a rectangle whose right or bottom lies before its left or
  // top.
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  // Integer division truncates toward zero: {0,0,5,5} gives (2,2), and {-5,-5,0,0} gives (-2,-2).
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  // A zero or negative extent counts as empty, so {10,0,5,5} is empty.
  BOOL IsRectEmpty() const { return right <= left || bottom <= top; }
  // Right and bottom are exclusive: in {0,0,10,10}, (9,9) is inside and (10,5) is not.
  BOOL PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  void OffsetRect(int dx, int dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  // Each side moves in, so the width drops by 2*dx: {0,0,10,10} deflated by (2,3) becomes
  // {2,3,8,7}.
  void DeflateRect(int dx, int dy) {
    left += dx;
    right -= dx;
    top += dy;
    bottom -= dy;
  }
  // Inflating is deflating by the negated amounts, so each side moves out.
  void InflateRect(int dx, int dy) { DeflateRect(-dx, -dy); }
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }
  bool operator==(const CRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

// The constructor is protected, so only derived objects are made. The virtual destructor lets them
// be deleted through a CObject pointer.
class CObject {
 public:
  virtual ~CObject() = default;

 protected:
  CObject() = default;
};
