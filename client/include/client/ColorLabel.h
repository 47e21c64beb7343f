// CColorLabel: a static text in its own colours (black on pale green), with
// an optional underlined font and hand cursor: the link-style labels of the
// log-in, moderator set-up and about dialogs.
//
//   m_signUp.SubclassDlgItem(IDC_SIGNUP, this);
//   m_signUp.SetFontUnderline(TRUE);
//   m_signUp.SetLinkCursor();
#pragma once

#include "afx/afxwin.h"

class CColorLabel : public CStatic {
 public:
  CColorLabel();
  ~CColorLabel() override;

  // Gives the control an underlined (non-zero) or plain copy of its font;
  // nothing before the control's window exists.
  void SetFontUnderline(int underline);
  // Gives the control the hand cursor; a cursor set before is kept. Without
  // one the control keeps the default cursor.
  void SetLinkCursor();

  HCURSOR GetLinkCursor() const { return m_hCursor; }

 protected:
  afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  afx_msg LRESULT OnSetCursorMessage(WPARAM wParam, LPARAM lParam);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  COLORREF m_crText;
  COLORREF m_crBackground;
  CBrush m_brBackground;
  CFont m_font;
  HCURSOR m_hCursor = nullptr;
};
