// Regions as sets of non-overlapping rectangles; combination on the grid of
// the rectangles' edges; the regions windows keep.
#include "win32/regions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "gdi_objects.h"

namespace kt::ui::detail {
namespace {

// Rectangles are half-open: left and top are inside, right and bottom are not, so a zero-width
// rectangle contains no point.
bool Contains(const std::vector<RECT>& rects, LONG x, LONG y) {
  return std::any_of(rects.begin(), rects.end(),
                     [&](const RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; });
}

// The rectangles covering the cells of the edge grid where `inside` holds,
// cells joined along each row and equal rows joined downwards.
template <class Inside>
std::vector<RECT> Cover(const std::vector<RECT>& a, const std::vector<RECT>& b, Inside inside) {
  // Every edge of both inputs becomes a grid line, so no input edge crosses a cell's interior and
  // testing a cell's top-left corner decides the whole cell. Example: with AND, a {0,0,10,10} and
  // b {5,0,15,10} give xs 0,5,10,15 and ys 0,10; only cell [5,10) is in both, giving {5,0,10,10}.
  std::set<LONG> xs;
  std::set<LONG> ys;
  for (const auto* list : {&a, &b}) {
    for (const RECT& r : *list) {
      xs.insert({r.left, r.right});
      ys.insert({r.top, r.bottom});
    }
  }
  const std::vector<LONG> x(xs.begin(), xs.end());
  const std::vector<LONG> y(ys.begin(), ys.end());
  std::vector<RECT> out;
  std::vector<RECT> previous_row;
  for (std::size_t j = 0; j + 1 < y.size(); ++j) {
    std::vector<RECT> row;
    for (std::size_t i = 0; i + 1 < x.size(); ++i) {
      if (!inside(Contains(a, x[i], y[j]), Contains(b, x[i], y[j]))) continue;
      // A cell touching the previous span's right edge widens that span instead of starting a new
      // rectangle.
      if (!row.empty() && row.back().right == x[i]) {
        row.back().right = x[i + 1];
      } else {
        row.push_back(RECT{x[i], y[j], x[i + 1], y[j + 1]});
      }
    }
    // A row with the same spans as the one above it extends that one.
    const bool same =
        !row.empty() && row.size() == previous_row.size() &&
        std::equal(row.begin(), row.end(), previous_row.begin(), [](const RECT& p, const RECT& q) {
          // q.bottom is the extended bottom of the rectangle above, so a row merges only when it
          // sits directly under it with the same left and right edges.
          return p.left == q.left && p.right == q.right && p.top == q.bottom;
        });
    if (same) {
      // The rectangles being extended are the last row.size() entries of out, because the previous
      // row was the last thing appended.
      for (std::size_t k = 0; k < row.size(); ++k) out[out.size() - row.size() + k].bottom = row[k].bottom;
      for (RECT& r : previous_row) r.bottom = row.front().bottom;
      continue;
    }
    out.insert(out.end(), row.begin(), row.end());
    previous_row = row;
  }
  return out;
}

// The count of normalised rectangles: none, one, or several.
int TypeOf(const std::vector<RECT>& rects) {
  return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Passing an empty second list through Cover gives the union of the inputs: overlaps are merged
// and zero-area rectangles disappear.
HRGN MakeRegion(std::vector<RECT> rects) {
  auto o = std::make_shared<GdiObject>();
  o->type = OBJ_REGION;
  // Normalised: no overlaps, no empty rectangles.
  o->rects = Cover(rects, {}, [](bool in_a, bool) { return in_a; });
  return static_cast<HRGN>(AddGdiObject(std::move(o)));
}

struct WindowRegions {
  std::mutex lock;
  std::map<HWND, HRGN> regions;
};

WindowRegions& Windows() {
  static auto* regions = new WindowRegions;  // lives until exit
  return *regions;
}

}  // namespace

// Null for a missing handle or for a GDI object of another type.
std::shared_ptr<GdiObject> FindRegion(HGDIOBJ handle) {
  auto o = FindGdiObject(handle);
  return o && o->type == OBJ_REGION ? o : nullptr;
}

}  // namespace kt::ui::detail

using namespace kt::ui::detail;

// Reversed corners are swapped; a zero-area rectangle gives a region with no rectangles, which
// EqualRgn relies on for its scratch region.
HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  return MakeRegion({RECT{left, top, right, bottom}});
}

// count is the byte size of data; nCount must fit in the bytes after the header. Only scaling and
// translation are accepted. Each coordinate becomes round(v × scale + offset): with eM11 2 and eDx
// 1, left 3 becomes 7. A negative scale flips a rectangle, and the swaps below restore its order.
HRGN ExtCreateRegion(const XFORM* transform, DWORD count, const RGNDATA* data) {
  auto fail = [] {
    SetLastError(ERROR_INVALID_PARAMETER);
    return static_cast<HRGN>(nullptr);
  };
  if (!data || count < sizeof(RGNDATAHEADER)) return fail();
  RGNDATAHEADER header{};
  std::memcpy(&header, data, sizeof header);
  if (header.dwSize != sizeof(RGNDATAHEADER) || header.iType != RDH_RECTANGLES ||
      header.nCount > (count - sizeof(RGNDATAHEADER)) / sizeof(RECT)) {
    return fail();
  }
  XFORM x{1, 0, 0, 1, 0, 0};
  if (transform) x = *transform;
  if (x.eM12 != 0 || x.eM21 != 0) return fail();
  const auto* bytes = reinterpret_cast<const unsigned char*>(data) + sizeof(RGNDATAHEADER);
  std::vector<RECT> rects;
  for (DWORD i = 0; i < header.nCount; ++i) {
    RECT r{};
    std::memcpy(&r, bytes + i * sizeof(RECT), sizeof r);
    auto map = [](LONG v, float scale, float offset) {
      return static_cast<LONG>(std::lround(v * scale + offset));
    };
    RECT m{map(r.left, x.eM11, x.eDx), map(r.top, x.eM22, x.eDy), map(r.right, x.eM11, x.eDx),
           map(r.bottom, x.eM22, x.eDy)};
    if (m.left > m.right) std::swap(m.left, m.right);
    if (m.top > m.bottom) std::swap(m.top, m.bottom);
    rects.push_back(m);
  }
  return MakeRegion(std::move(rects));
}

// In RGN_COPY mode src1 stands in for src2, so src2 may be null. Sources are copied under the GDI
// mutex, combined unlocked, then stored; because of this, dest may be the same region as a source.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
  auto d = FindRegion(dest);
  auto a = FindRegion(src1);
  auto b = mode == RGN_COPY ? a : FindRegion(src2);
  if (!d || !a || !b || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  std::vector<RECT> ra;
  std::vector<RECT> rb;
  {
    std::lock_guard<std::mutex> g(kt::ui::detail::GdiMutex());
    ra = a->rects;
    rb = b->rects;
  }
  std::vector<RECT> result;
  switch (mode) {
    case RGN_AND:
      result = Cover(ra, rb, [](bool x, bool y) { return x && y; });
      break;
    case RGN_OR:
      result = Cover(ra, rb, [](bool x, bool y) { return x || y; });
      break;
    case RGN_XOR:
      result = Cover(ra, rb, [](bool x, bool y) { return x != y; });
      break;
    case RGN_DIFF:
      result = Cover(ra, rb, [](bool x, bool y) { return x && !y; });
      break;
    default:
      // Only RGN_COPY reaches here, and it copies src1's rectangles.
      result = ra;
      break;
  }
  std::lock_guard<std::mutex> g(kt::ui::detail::GdiMutex());
  d->rects = std::move(result);
  return TypeOf(d->rects);
}

// Moves the region in place; its type does not change.
int OffsetRgn(HRGN region, int dx, int dy) {
  auto r = FindRegion(region);
  if (!r) return ERROR;
  std::lock_guard<std::mutex> g(kt::ui::detail::GdiMutex());
  for (RECT& rect : r->rects) {
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
  }
  return TypeOf(r->rects);
}

// An empty region gives an all-zero box and NULLREGION.
int GetRgnBox(HRGN region, LPRECT box) {
  auto r = FindRegion(region);
  if (!r || !box) return ERROR;
  std::lock_guard<std::mutex> g(kt::ui::detail::GdiMutex());
  *box = RECT{};
  if (!r->rects.empty()) {
    *box = r->rects.front();
    for (const RECT& rect : r->rects) {
      box->left = std::min(box->left, rect.left);
      box->top = std::min(box->top, rect.top);
      box->right = std::max(box->right, rect.right);
      box->bottom = std::max(box->bottom, rect.bottom);
    }
  }
  return TypeOf(r->rects);
}

BOOL PtInRegion(HRGN region, int x, int y) {
  auto r = FindRegion(region);
  if (!r) return FALSE;
  std::lock_guard<std::mutex> g(kt::ui::detail::GdiMutex());
  return Contains(r->rects, x, y) ? TRUE : FALSE;
}

// Two regions are equal when their XOR is empty. An invalid handle makes CombineRgn return ERROR,
// so the result is FALSE. The scratch region is deleted either way.
BOOL EqualRgn(HRGN a, HRGN b) {
  HRGN difference = CreateRectRgn(0, 0, 0, 0);
  const int type = CombineRgn(difference, a, b, RGN_XOR);
  DeleteObject(difference);
  return type == NULLREGION ? TRUE : FALSE;
}

// A copy of the rectangles; empty for an invalid handle.
std::vector<RECT> kt::ui::RegionRects(HRGN region) {
  auto r = FindRegion(region);
  if (!r) return {};
  std::lock_guard<std::mutex> g(kt::ui::detail::GdiMutex());
  return r->rects;
}

// The window takes ownership of region: a previous region is deleted unless the same handle is set
// again, and a null region removes the entry. Each call also drops regions of destroyed windows.
// All deletions happen after the lock is released.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
  if (!IsWindow(hwnd) || (region && !FindRegion(region))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  HRGN previous = nullptr;
  std::vector<HRGN> dead;
  {
    WindowRegions& w = Windows();
    std::lock_guard<std::mutex> g(w.lock);
    // Regions of windows that are gone go with them.
    for (auto it = w.regions.begin(); it != w.regions.end();) {
      if (it->first != hwnd && !IsWindow(it->first)) {
        dead.push_back(it->second);
        it = w.regions.erase(it);
      } else {
        ++it;
      }
    }
    auto it = w.regions.find(hwnd);
    if (it != w.regions.end()) previous = it->second;
    if (region) {
      w.regions[hwnd] = region;
    } else {
      w.regions.erase(hwnd);
    }
  }
  if (previous && previous != region) DeleteObject(previous);
  for (HRGN r : dead) DeleteObject(r);
  if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
  return 1;
}

int GetWindowRgn(HWND hwnd, HRGN region) {
  HRGN kept = nullptr;
  {
    WindowRegions& w = Windows();
    std::lock_guard<std::mutex> g(w.lock);
    auto it = w.regions.find(hwnd);
    if (it != w.regions.end()) kept = it->second;
  }
  // Copies the kept region into the caller's region, so the caller's handle stays separate from
  // the window's; returns that region's type.
  if (!kept || !IsWindow(hwnd)) return ERROR;
  return CombineRgn(region, kept, nullptr, RGN_COPY);
}
