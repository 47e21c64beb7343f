// CDC and its painting forms: a device context of the class library. The
// headless context records what is drawn (win32/gdi.h).
#pragma once

#include <string>

#include <utility>

#include "afx/afx_types.h"
#include "afx/gdi_object.h"
#include "win32/gdi.h"

class CWnd;

// CDC owns no drawing state beyond m_hDC. Copying is deleted, so two objects never carry the same
// m_hDC by copy. Detach uses std::exchange to hand the handle out and leave m_hDC null.
class CDC : public CObject {
 public:
  CDC() = default;
  ~CDC() override;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  // Null until Attach, CreateCompatibleDC or a derived constructor fills it. Each inline member
  // below passes it unchanged as the first argument of the GDI call of the same name.
  HDC m_hDC = nullptr;

  operator HDC() const { return m_hDC; }
  HDC GetSafeHdc() const { return m_hDC; }
  // A temporary object of the calling thread for `hDC` (null for null).
  static CDC* FromHandle(HDC hDC);
  BOOL Attach(HDC hDC);
  HDC Detach() { return std::exchange(m_hDC, nullptr); }
  BOOL CreateCompatibleDC(CDC* pDC);
  BOOL DeleteDC();
  // Only a raster printer answers TRUE: TECHNOLOGY is compared with DT_RASPRINTER alone, so a
  // display, plotter or metafile context answers FALSE.
  BOOL IsPrinting() const { return ::GetDeviceCaps(m_hDC, TECHNOLOGY) == DT_RASPRINTER; }
  int GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hDC, nIndex); }
  CWnd* GetWindow() const;
  // The number SaveDC answers is what RestoreDC takes to return the context to that saved state; 0
  // from SaveDC means nothing was saved.
  int SaveDC() { return ::SaveDC(m_hDC); }
  BOOL RestoreDC(int nSavedDC) { return ::RestoreDC(m_hDC, nSavedDC); }

  CFont* SelectObject(CFont* pFont);
  CBrush* SelectObject(CBrush* pBrush);
  CPen* SelectObject(CPen* pPen);
  CBitmap* SelectObject(CBitmap* pBitmap);
  // The raw-handle form answers whatever ::SelectObject returns, with no class-library wrapper
  // around it.
  HGDIOBJ SelectObject(HGDIOBJ hObject) { return ::SelectObject(m_hDC, hObject); }
  CGdiObject* SelectStockObject(int nIndex);
  // The answer comes from CFont::FromHandle, so it is a temporary object of the calling thread,
  // not one this CDC owns; a null current font gives null.
  CFont* GetCurrentFont() const {
    return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT)));
  }

  COLORREF SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
  COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
  COLORREF SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }
  COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
  int SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }
  int GetBkMode() const { return ::GetBkMode(m_hDC); }

  BOOL GetTextMetrics(LPTEXTMETRICA lpMetrics) const { return ::GetTextMetricsA(m_hDC, lpMetrics); }
  CSize GetTextExtent(LPCSTR lpszString, int nCount) const;
  // Because the size is passed explicitly, characters after an embedded zero are measured too.
  CSize GetTextExtent(const std::string& str) const {
    return GetTextExtent(str.c_str(), static_cast<int>(str.size()));
  }
  int DrawText(LPCSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) {
    return ::DrawTextA(m_hDC, lpszString, nCount, lpRect, nFormat);
  }
  // lpRect is writable because DrawTextA may change it; with DT_CALCRECT it receives the measured
  // rectangle instead of drawing.
  int DrawText(const std::string& str, LPRECT lpRect, UINT nFormat) {
    return ::DrawTextA(m_hDC, str.c_str(), static_cast<int>(str.size()), lpRect, nFormat);
  }
  BOOL TextOut(int x, int y, LPCSTR lpszString, int nCount) {
    return ::TextOutA(m_hDC, x, y, lpszString, nCount);
  }

  // A null pBrush is handed to GDI as a null HBRUSH rather than being dereferenced; FrameRect does
  // the same.
  void FillRect(LPCRECT lpRect, CBrush* pBrush) {
    ::FillRect(m_hDC, lpRect, pBrush ? static_cast<HBRUSH>(*pBrush) : nullptr);
  }
  void FillSolidRect(LPCRECT lpRect, COLORREF clr);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
  void FrameRect(LPCRECT lpRect, CBrush* pBrush) {
    ::FrameRect(m_hDC, lpRect, pBrush ? static_cast<HBRUSH>(*pBrush) : nullptr);
  }
  // lpRect is dereferenced, so it must not be null; the outline uses the selected pen and the
  // inside the selected brush.
  BOOL Rectangle(LPCRECT lpRect) {
    return ::Rectangle(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
  }
  CPoint MoveTo(int x, int y);
  BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
  BOOL DrawFrameControl(LPRECT lpRect, UINT nType, UINT nState) {
    return ::DrawFrameControl(m_hDC, lpRect, nType, nState);
  }
  void DrawFocusRect(LPCRECT lpRect) { ::DrawFocusRect(m_hDC, lpRect); }
  BOOL DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }
  // A null pSrcDC becomes a null source context, the form used by raster operations that read no
  // source, such as PATCOPY.
  BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop) {
    return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, dwRop);
  }

 protected:
  HWND owner_ = nullptr;  // the window whose context this is (CClientDC, CPaintDC)
};

// The client area's context of a window, released when destroyed.
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* pWnd);
  ~CClientDC() override;
};

// BeginPaint on construction, EndPaint on destruction.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;

  // Receives what BeginPaint reports; m_ps.rcPaint is the area that needs redrawing.
  PAINTSTRUCT m_ps{};
};
