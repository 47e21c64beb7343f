// CDC, CClientDC and CPaintDC.
#include "afx/dc.h"

#include <map>
#include <memory>

#include "afx/wnd.h"

CDC::~CDC() {
  // The context is deleted only when no owner window is recorded. Contexts from GetDC and
  // BeginPaint are given back by the derived destructors.
  if (m_hDC && !owner_) ::DeleteDC(m_hDC);
}

CDC* CDC::FromHandle(HDC hDC) {
  if (!hDC) return nullptr;
  struct Holder {
    std::map<HDC, std::unique_ptr<CDC>> dcs;
    ~Holder() {
      for (auto& e : dcs) e.second->Detach();
    }
  };
  // One wrapper per handle per thread, made on first request and reused afterwards.
  thread_local Holder holder;
  // Drops the wrappers of contexts that no longer exist.
  if (holder.dcs.size() > 64) {
    // Pruning runs only above 64 entries. A context that answers 0 to GetBkMode counts as gone and
    // is detached before it is erased.
    std::erase_if(holder.dcs, [](auto& e) {
      if (::GetBkMode(e.first) != 0) return false;
      e.second->Detach();
      return true;
    });
  }
  auto& slot = holder.dcs[hDC];
  if (!slot) {
    slot = std::make_unique<CDC>();
    slot->m_hDC = hDC;
  }
  return slot.get();
}

BOOL CDC::Attach(HDC hDC) {
  if (!hDC) return FALSE;
  m_hDC = hDC;
  return TRUE;
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) { return Attach(::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr)); }

BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  return ::DeleteDC(std::exchange(m_hDC, nullptr));
}

CWnd* CDC::GetWindow() const { return CWnd::FromHandle(::WindowFromDC(m_hDC)); }

CFont* CDC::SelectObject(CFont* pFont) {
  return pFont ? CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, pFont->m_hObject))) : nullptr;
}

CBrush* CDC::SelectObject(CBrush* pBrush) {
  return pBrush ? CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, pBrush->m_hObject))) : nullptr;
}

CPen* CDC::SelectObject(CPen* pPen) {
  if (!pPen) return nullptr;
  HGDIOBJ previous = ::SelectObject(m_hDC, pPen->m_hObject);
  // Pens are only ever put back by the caller; a temporary wrapper does.
  thread_local std::map<HGDIOBJ, std::unique_ptr<CPen>> temps;
  // A null previous pen gives null. Otherwise each old pen handle keeps one wrapper in this
  // thread's map, which is never pruned.
  if (!previous) return nullptr;
  auto& slot = temps[previous];
  if (!slot) {
    slot = std::make_unique<CPen>();
    slot->m_hObject = previous;
  }
  return slot.get();
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
  return pBitmap ? CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, pBitmap->m_hObject)))
                 : nullptr;
}

CGdiObject* CDC::SelectStockObject(int nIndex) {
  HGDIOBJ previous = ::SelectObject(m_hDC, ::GetStockObject(nIndex));
  // The displaced object is classified by type. Pens and every other type give null.
  switch (GetObjectType(previous)) {
    case OBJ_FONT:
      return CFont::FromHandle(static_cast<HFONT>(previous));
    case OBJ_BRUSH:
      return CBrush::FromHandle(static_cast<HBRUSH>(previous));
    case OBJ_BITMAP:
      return CBitmap::FromHandle(static_cast<HBITMAP>(previous));
    default:
      return nullptr;
  }
}

CSize CDC::GetTextExtent(LPCSTR lpszString, int nCount) const {
  // The size stays 0 by 0 if GetTextExtentPoint32A fails.
  SIZE size{0, 0};
  ::GetTextExtentPoint32A(m_hDC, lpszString, nCount, &size);
  return CSize(size.cx, size.cy);
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
  HBRUSH brush = ::CreateSolidBrush(clr);
  ::FillRect(m_hDC, lpRect, brush);
  ::DeleteObject(brush);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
  // Width and height become edges: x=10, y=5, cx=20, cy=8 gives (10,5)-(30,13).
  RECT r{x, y, x + cx, y + cy};
  FillSolidRect(&r, clr);
}

CPoint CDC::MoveTo(int x, int y) {
  POINT previous{0, 0};
  ::MoveToEx(m_hDC, x, y, &previous);
  return CPoint(previous);
}

CClientDC::CClientDC(CWnd* pWnd) {
  owner_ = pWnd ? pWnd->m_hWnd : nullptr;
  m_hDC = ::GetDC(owner_);
}

CClientDC::~CClientDC() {
  // m_hDC is nulled before the base destructor runs, so CDC never deletes a released context.
  if (m_hDC) ::ReleaseDC(owner_, std::exchange(m_hDC, nullptr));
}

CPaintDC::CPaintDC(CWnd* pWnd) {
  owner_ = pWnd ? pWnd->m_hWnd : nullptr;
  m_hDC = ::BeginPaint(owner_, &m_ps);
}

CPaintDC::~CPaintDC() {
  if (m_hDC) ::EndPaint(owner_, &m_ps);
  // Nulled for the same reason: the base destructor must not delete a painted context.
  m_hDC = nullptr;
}
