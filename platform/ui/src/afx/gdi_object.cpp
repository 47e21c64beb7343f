// The class library's GDI objects.
#include "afx/gdi_object.h"

#include <map>
#include <memory>

#include "afx/dc.h"

namespace {

// Temporary wrappers for handles, per thread; they never own the handle.
template <class T>
T* TempObject(HGDIOBJ handle) {
  if (!handle) return nullptr;
  struct Holder {
    std::map<HGDIOBJ, std::unique_ptr<T>> objects;
    ~Holder() {
      for (auto& e : objects) e.second->Detach();
    }
  };
  // One map per wrapper type per thread. Each handle gets one wrapper, which later requests reuse.
  thread_local Holder holder;
  // Drops the wrappers of objects that no longer exist.
  if (holder.objects.size() > 64) {
    // Pruning runs only above 64 entries, testing each handle with GetObjectType and detaching
    // before erasing.
    std::erase_if(holder.objects, [](auto& e) {
      if (GetObjectType(e.first) != 0) return false;
      e.second->Detach();
      return true;
    });
  }
  auto& slot = holder.objects[handle];
  if (!slot) {
    slot = std::make_unique<T>();
    slot->m_hObject = handle;
  }
  return slot.get();
}

}  // namespace

BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  // A null handle fails and keeps the current object. Otherwise the held object is deleted first.
  if (!hObject) return FALSE;
  DeleteObject();
  m_hObject = hObject;
  return TRUE;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  // The member is cleared before deleting, so a second call answers FALSE.
  return ::DeleteObject(std::exchange(m_hObject, nullptr));
}

BOOL CGdiObject::CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }

CFont* CFont::FromHandle(HFONT hFont) { return TempObject<CFont>(hFont); }

BOOL CFont::CreateFontIndirect(const LOGFONTA* lpLogFont) { return Attach(::CreateFontIndirectA(lpLogFont)); }

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision,
                       BYTE nClipPrecision, BYTE nQuality, BYTE nPitchAndFamily, LPCSTR lpszFacename) {
  return Attach(::CreateFontA(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline,
                              cStrikeOut, nCharSet, nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily,
                              lpszFacename));
}

CBrush* CBrush::FromHandle(HBRUSH hBrush) { return TempObject<CBrush>(hBrush); }

BOOL CBrush::CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }

BOOL CBrush::CreateSysColorBrush(int nIndex) { return Attach(::GetSysColorBrush(nIndex)); }

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
  return Attach(::CreatePen(nPenStyle, nWidth, crColor));
}

CBitmap* CBitmap::FromHandle(HBITMAP hBitmap) { return TempObject<CBitmap>(hBitmap); }

BOOL CBitmap::LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCEA(nIDResource)); }

// The bitmap is loaded with a null module handle.
BOOL CBitmap::LoadBitmap(LPCSTR lpszResourceName) { return Attach(::LoadBitmapA(nullptr, lpszResourceName)); }

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
  // A null device-context pointer passes a null HDC.
  return Attach(::CreateCompatibleBitmap(pDC ? pDC->m_hDC : nullptr, nWidth, nHeight));
}
