// Dialog data exchange: members to controls and back (CWnd::UpdateData).
//
//   void CLoginDlg::DoDataExchange(CDataExchange* pDX) {
//     CDialog::DoDataExchange(pDX);
//     DDX_Control(pDX, 1050, m_autoLogin);
//     DDX_Text(pDX, 1048, m_szUserId);     // char[64]: bounded
//     DDV_MaxChars(pDX, m_szUserId, 63);
//     DDX_Check(pDX, 1050, m_bAuto);
//   }
//
// A value that fails its check shows the class library's warning box, puts
// the focus on the control and stops the exchange (UpdateData answers FALSE).
#pragma once

#include <cstring>
#include <string>

#include "afx/wnd.h"

class CDataExchange {
 public:
  // What Fail() throws; UpdateData catches it (it never leaves the library).
  struct Failure {};

  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;

  // The control `nIDC` (remembered as the last one); fails when missing.
  HWND PrepareCtrl(int nIDC);
  HWND PrepareEditCtrl(int nIDC);
  // Puts the focus on the last control and ends the exchange.
  [[noreturn]] void Fail();

  int m_idLastControl = 0;
  BOOL m_bEditLastControl = FALSE;
};

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void DDX_Text(CDataExchange* pDX, int nIDC, std::string& value);
// A fixed text buffer: reading copies at most size - 1 characters.
void DDX_Text(CDataExchange* pDX, int nIDC, char* value, int size);
template <std::size_t N>
void DDX_Text(CDataExchange* pDX, int nIDC, char (&value)[N]) {
  DDX_Text(pDX, nIDC, value, static_cast<int>(N));
}
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// The index of the checked button in the radio group that starts at nIDC (-1: none).
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
void DDV_MaxChars(CDataExchange* pDX, const std::string& value, int nChars);
void DDV_MaxChars(CDataExchange* pDX, const char* value, int nChars);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
