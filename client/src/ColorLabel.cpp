#include "client/ColorLabel.h"

#include <utility>

#include "win32/cursor.h"
#include "win32/images.h"

BEGIN_MESSAGE_MAP(CColorLabel, CStatic)
ON_WM_CTLCOLOR_REFLECT()
ON_MESSAGE(WM_SETCURSOR, &CColorLabel::OnSetCursorMessage)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CColorLabel::CColorLabel() : m_crText(RGB(0, 0, 0)), m_crBackground(RGB(237, 255, 223)) {
  m_brBackground.CreateSolidBrush(m_crBackground);
}

CColorLabel::~CColorLabel() {
  m_font.DeleteObject();
  if (m_hCursor) DestroyCursor(m_hCursor);
  m_brBackground.DeleteObject();
}

HBRUSH CColorLabel::CtlColor(CDC* pDC, UINT) {
  pDC->SetTextColor(m_crText);
  pDC->SetBkColor(m_crBackground);
  pDC->SetBkMode(TRANSPARENT);
  return static_cast<HBRUSH>(m_brBackground.GetSafeHandle());
}

LRESULT CColorLabel::OnSetCursorMessage(WPARAM, LPARAM) {
  if (!m_hCursor) return Default();
  ::SetCursor(m_hCursor);
  return TRUE;
}

void CColorLabel::OnDestroy() {
  CStatic::OnDestroy();
  m_brBackground.DeleteObject();
}

void CColorLabel::SetFontUnderline(int underline) {
  if (!m_hWnd || !::IsWindow(m_hWnd)) return;
  LOGFONTA lf{};
  HFONT current = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
  // A control without a font of its own draws with the dialog font; the
  // underlined copy keeps its face, size and weight.
  if (!::GetObjectA(current ? static_cast<HGDIOBJ>(current) : ::GetStockObject(DEFAULT_GUI_FONT), sizeof lf,
                    &lf))
    return;
  lf.lfUnderline = underline ? 1 : 0;
  CFont replacement;
  if (!replacement.CreateFontIndirect(&lf)) return;
  // The control gets the new font before the old one is deleted, so that it
  // never holds a deleted font.
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(replacement.GetSafeHandle()), TRUE);
  m_font.DeleteObject();
  m_font.Attach(replacement.Detach());
  Invalidate();
}

void CColorLabel::SetLinkCursor() {
  if (m_hCursor) return;
  if (HCURSOR hand = ::LoadCursorA(nullptr, IDC_HAND)) m_hCursor = ::CopyIcon(hand);
}
