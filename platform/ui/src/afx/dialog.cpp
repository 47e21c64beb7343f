/*
 * Runs dialogs built from integer-resource templates, either modeless through Create or modal
 * through DoModal. OK and Cancel commands and WM_INITDIALOG are tied to data exchange. Both paths
 * go through CreateFromTemplate, which installs a creation hook so the new window attaches to this
 * object as it is made. DoModal disables the owner, runs a modal loop, then restores the owner and
 * destroys the window. OnOK ends the dialog only if saving data succeeds.
 */
#include "afx/dialog.h"

#include "afx/win_app.h"
#include "modal_loop.h"
#include "window_internal.h"

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
END_MESSAGE_MAP()

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)), m_pParentWnd(pParentWnd) {}

CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd) {
  // Only integer resource names give a help id. String names leave it unchanged.
  if (lpszTemplateName && IS_INTRESOURCE(lpszTemplateName)) {
    m_nIDHelp = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
  }
}

const kt::ui::DialogTemplate* CDialog::FindTemplate() const {
  // A string template name gives null, so both Create and DoModal fail for it.
  if (!m_lpszTemplateName || !IS_INTRESOURCE(m_lpszTemplateName)) return nullptr;
  return kt::ui::FindDialogTemplate(AfxGetResourceHandle(),
                                    static_cast<UINT>(reinterpret_cast<ULONG_PTR>(m_lpszTemplateName)));
}

BOOL CDialog::CreateFromTemplate(HWND hWndParent) {
  const kt::ui::DialogTemplate* t = FindTemplate();
  // The call is refused when this object already has a window.
  if (!t || m_hWnd) return FALSE;
  kt::ui::detail::SetCreationHook(&CWnd::AttachAtCreationHook, this);
  HWND hwnd = ::CreateDialogIndirectParamA(AfxGetResourceHandle(), t, hWndParent, nullptr, 0);
  // The hook is cleared right after the call, so it covers only this creation.
  kt::ui::detail::SetCreationHook(nullptr, nullptr);
  return hwnd != nullptr;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd);
}

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd) {
  m_lpszTemplateName = lpszTemplateName;
  if (lpszTemplateName && IS_INTRESOURCE(lpszTemplateName)) {
    m_nIDHelp = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
  }
  if (pParentWnd) m_pParentWnd = pParentWnd;
  HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  // Without a parent, the main window becomes the parent unless this dialog is the main window.
  if (!parent) {
    CWnd* main = AfxGetMainWnd();
    if (main && main != this) parent = main->m_hWnd;
  }
  return CreateFromTemplate(parent);
}

INT_PTR CDialog::DoModal() {
  if (!FindTemplate()) return -1;
  // The owner: the given parent, else the main window (unless this is it),
  // as its top-level window.
  HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  if (!owner) {
    CWnd* main = AfxGetMainWnd();
    if (main && main != this) owner = main->m_hWnd;
  }
  if (owner) owner = ::GetAncestor(owner, GA_ROOT);
  // Only an owner this call disabled is enabled again afterwards.
  const bool enable_owner = owner && ::IsWindowEnabled(owner);
  if (enable_owner) ::EnableWindow(owner, FALSE);
  // -1 stays the result if creation fails.
  m_nModalResult = -1;
  if (CreateFromTemplate(owner)) {
    HWND dialog = m_hWnd;
    ::ShowWindow(dialog, SW_SHOWNORMAL);
    m_nModalResult = static_cast<int>(kt::ui::detail::RunModalLoop(dialog, [dialog](MSG& msg) {
      // The filter answers true when the pre-translate chain or dialog keyboard handling consumed
      // the message.
      if (CWnd::WalkPreTranslateTree(dialog, &msg)) return true;
      return ::IsDialogMessageA(dialog, &msg) != FALSE;
    }));
    ::ShowWindow(dialog, SW_HIDE);
  }
  if (enable_owner) ::EnableWindow(owner, TRUE);
  // The owner is enabled first. Activation returns to it only if the dialog is still the active
  // window.
  if (owner && m_hWnd && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(owner);
  if (m_hWnd) DestroyWindow();
  return m_nModalResult;
}

void CDialog::EndDialog(int nResult) {
  // nResult is stored even when no window exists. With a window it is also passed to ::EndDialog.
  m_nModalResult = nResult;
  if (m_hWnd) ::EndDialog(m_hWnd, nResult);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return static_cast<LRESULT>(OnInitDialog()); }

BOOL CDialog::OnInitDialog() {
  // Answers FALSE when UpdateData(FALSE) fails, and TRUE otherwise.
  if (!UpdateData(FALSE)) return FALSE;
  return TRUE;
}

void CDialog::OnOK() {
  // The dialog stays open if UpdateData(TRUE) fails.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  if (!m_hWnd || !pMsg) return FALSE;
  // Only keyboard messages go to dialog navigation. Everything else answers FALSE.
  if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
  return ::IsDialogMessageA(m_hWnd, pMsg);
}

void CDialog::NextDlgCtrl() const {
  HWND next = ::GetNextDlgTabItem(m_hWnd, ::GetFocus(), FALSE);
  if (next) ::SetFocus(next);
}

void CDialog::PrevDlgCtrl() const {
  HWND previous = ::GetNextDlgTabItem(m_hWnd, ::GetFocus(), TRUE);
  if (previous) ::SetFocus(previous);
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  if (!pWndCtrl || !pWndCtrl->m_hWnd) return;
  ::SetFocus(pWndCtrl->m_hWnd);
  // All text is selected only in controls that answer DLGC_HASSETSEL.
  if (::SendMessageA(pWndCtrl->m_hWnd, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) {
    ::SendMessageA(pWndCtrl->m_hWnd, EM_SETSEL, 0, -1);
  }
}

void CDialog::SetDefID(UINT nID) { ::SendMessageA(m_hWnd, DM_SETDEFID, nID, 0); }

DWORD CDialog::GetDefID() const { return static_cast<DWORD>(::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0)); }
