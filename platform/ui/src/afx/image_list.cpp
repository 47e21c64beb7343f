// CImageList.
#include "afx/image_list.h"

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
  return Attach(ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
}

// Uses the strip's height as the image height and cx as the width, then adds the whole strip
// masked by crMask. If adding fails, the new list is destroyed.
BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask) {
  CBitmap strip;
  if (!strip.LoadBitmap(nBitmapID)) return FALSE;
  BITMAP bm{};
  strip.GetBitmap(&bm);
  // The list starts with 0 images and grows by nGrow.
  if (!Create(cx, bm.bmHeight, ILC_COLOR | ILC_MASK, 0, nGrow)) return FALSE;
  if (Add(&strip, crMask) < 0) {
    DeleteImageList();
    return FALSE;
  }
  return TRUE;
}

BOOL CImageList::DeleteImageList() {
  if (!m_hImageList) return FALSE;
  // The member is cleared before destroying, so a second call answers FALSE.
  return ImageList_Destroy(std::exchange(m_hImageList, nullptr));
}

BOOL CImageList::Attach(HIMAGELIST hImageList) {
  // A null handle fails and keeps the current list. Otherwise the current list is destroyed first.
  if (!hImageList) return FALSE;
  DeleteImageList();
  m_hImageList = hImageList;
  return TRUE;
}

int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask) {
  // A null image gives -1. A null mask pointer means no mask is passed.
  return pbmImage ? ImageList_Add(m_hImageList, *pbmImage, pbmMask ? static_cast<HBITMAP>(*pbmMask) : nullptr)
                  : -1;
}

int CImageList::Add(CBitmap* pbmImage, COLORREF crMask) {
  return pbmImage ? ImageList_AddMasked(m_hImageList, *pbmImage, crMask) : -1;
}

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle) {
  return pDC ? ImageList_Draw(m_hImageList, nImage, pDC->m_hDC, pt.x, pt.y, nStyle) : FALSE;
}
