// The class library's GDI objects: CGdiObject, CFont, CBrush, CPen, CBitmap.
// Each owns its handle and deletes it when destroyed (unless detached).
#pragma once

#include <utility>

#include "afx/afx_types.h"
#include "win32/gdi.h"
#include "win32/images.h"

// CGdiObject is the single owner of m_hObject: copying is deleted and the destructor calls
// DeleteObject. Detach the handle first to keep it alive past the object.
class CGdiObject : public CObject {
 public:
  CGdiObject() = default;
  ~CGdiObject() override { DeleteObject(); }
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  HGDIOBJ m_hObject = nullptr;

  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  BOOL Attach(HGDIOBJ hObject);
  HGDIOBJ Detach() { return std::exchange(m_hObject, nullptr); }
  BOOL DeleteObject();
  // ::GetObjectA writes at most nCount bytes describing the handle into lpObject and answers the
  // count written.
  int GetObject(int nCount, LPVOID lpObject) const { return ::GetObjectA(m_hObject, nCount, lpObject); }
  BOOL CreateStockObject(int nIndex);
};

class CFont : public CGdiObject {
 public:
  // The conversions cast m_hObject to the handle type of each kind without checking what kind of
  // object it holds.
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }
  // A temporary object of the calling thread for `hFont` (null for null).
  static CFont* FromHandle(HFONT hFont);
  BOOL CreateFontIndirect(const LOGFONTA* lpLogFont);
  BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                  BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                  BYTE nQuality, BYTE nPitchAndFamily, LPCSTR lpszFacename);
  // Passing sizeof(LOGFONTA) asks for the whole structure; 0 means nothing was written.
  int GetLogFont(LOGFONTA* pLogFont) const { return GetObject(sizeof(LOGFONTA), pLogFont); }
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  // The BOOL from CreateSolidBrush is dropped here, so call CreateSolidBrush directly where
  // failure must be seen; CPen's constructor does the same with CreatePen.
  explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
  static CBrush* FromHandle(HBRUSH hBrush);
  BOOL CreateSolidBrush(COLORREF crColor);
  BOOL CreateSysColorBrush(int nIndex);
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
  operator HPEN() const { return static_cast<HPEN>(m_hObject); }
  BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);
};

class CBitmap : public CGdiObject {
 public:
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
  static CBitmap* FromHandle(HBITMAP hBitmap);
  BOOL LoadBitmap(UINT nIDResource);
  BOOL LoadBitmap(LPCSTR lpszResourceName);
  int GetBitmap(BITMAP* pBitMap) const { return GetObject(sizeof(BITMAP), pBitMap); }
  // The elaborated "class CDC" is needed because dc.h includes this header before CDC is declared.
  BOOL CreateCompatibleBitmap(class CDC* pDC, int nWidth, int nHeight);
};
