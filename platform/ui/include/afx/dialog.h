// CDialog: a dialog made from a template of the deliverable's resources
// (win32/dialog.h), modal (DoModal) or modeless (Create / DestroyWindow).
//
// OnInitDialog runs when its controls exist (the base exchanges data into
// them); -1 from it fails the creation. Enter and Esc reach OnOK and OnCancel
// through PreTranslateMessage; OnOK exchanges data out of the controls and
// ends the dialog with IDOK, OnCancel ends it with IDCANCEL. A modal dialog's
// loop keeps the thread's sent and posted messages and timers running.
#pragma once

#include "afx/wnd.h"
#include "win32/dialog.h"

class CDialog : public CWnd {
 public:
  CDialog();
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  explicit CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);

  using CWnd::Create;
  // Modeless: makes the window (hidden unless the template says WS_VISIBLE).
  BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  // Modal: the EndDialog result; -1 when the dialog could not be made.
  virtual INT_PTR DoModal();
  // Ends a modal dialog with nResult; hides a modeless one.
  void EndDialog(int nResult);

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  BOOL PreTranslateMessage(MSG* pMsg) override;

  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* pWndCtrl);
  void SetDefID(UINT nID);
  DWORD GetDefID() const;

  UINT m_nIDHelp = 0;
  LPCSTR m_lpszTemplateName = nullptr;
  CWnd* m_pParentWnd = nullptr;

 protected:
  afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
  const kt::ui::DialogTemplate* FindTemplate() const;
  BOOL CreateFromTemplate(HWND hWndParent);

  int m_nModalResult = -1;

  DECLARE_MESSAGE_MAP()
};
