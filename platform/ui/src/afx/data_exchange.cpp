/*
 * Moves values between a dialog's child controls and variables, in the direction set by
 * m_bSaveAndValidate: TRUE reads controls into variables and validates them, FALSE writes
 * variables into controls. Each DDX call first prepares its control and records it as the last
 * control, so a following DDV call or Fail acts on that control. Every failure goes through Fail,
 * which throws Failure for the caller to catch.
 */
#include "afx/data_exchange.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "afx/win_app.h"

namespace {

std::string ControlText(HWND control) {
  // The buffer holds the reported length plus one for the terminator, and is then trimmed to the
  // count actually copied. A negative answer yields an empty string.
  std::string text(static_cast<std::size_t>(std::max(::GetWindowTextLengthA(control), 0)) + 1, '\0');
  int n = ::GetWindowTextA(control, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(std::max(n, 0)));
  return text;
}

// A whole decimal number (blanks around it allowed) within [low, high].
bool ParseNumber(const std::string& text, long long low, long long high, long long* out) {
  const char* p = text.c_str();
  while (*p == ' ') ++p;
  // An empty or all-blank text is rejected rather than read as 0.
  if (*p == '\0') return false;
  char* end = nullptr;
  errno = 0;
  // " 42 " gives 42: end stops at the trailing blank, which is then skipped. "42x" leaves end at
  // 'x' and fails. Out-of-range text sets errno.
  long long value = std::strtoll(p, &end, 10);
  while (end && *end == ' ') ++end;
  if (errno != 0 || !end || *end != '\0' || value < low || value > high) return false;
  *out = value;
  return true;
}

}  // namespace

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

HWND CDataExchange::PrepareCtrl(int nIDC) {
  // The id is recorded even when the lookup fails, so Fail still sees it. A missing control fails
  // at once.
  HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
  m_idLastControl = nIDC;
  m_bEditLastControl = FALSE;
  if (!control) Fail();
  return control;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND control = PrepareCtrl(nIDC);
  m_bEditLastControl = TRUE;
  return control;
}

void CDataExchange::Fail() {
  // Focus, and for edits a full selection, happen only while saving and once an id has been
  // recorded. The throw always happens, so no caller continues past Fail.
  if (m_bSaveAndValidate && m_idLastControl) {
    if (HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, m_idLastControl)) {
      ::SetFocus(control);
      if (m_bEditLastControl) ::SendMessageA(control, EM_SETSEL, 0, -1);
    }
  }
  throw Failure{};
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // A wrapper that already holds a handle is left alone, so repeated exchanges subclass the
  // control only once.
  if (rControl.m_hWnd) return;
  HWND control = pDX->PrepareCtrl(nIDC);
  if (!rControl.SubclassWindow(control)) pDX->Fail();
}

void DDX_Text(CDataExchange* pDX, int nIDC, std::string& value) {
  HWND control = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    value = ControlText(control);
  } else {
    ::SetWindowTextA(control, value.c_str());
  }
}

void DDX_Text(CDataExchange* pDX, int nIDC, char* value, int size) {
  HWND control = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    // Nothing is read when size is 0 or negative. Longer text is cut to size-1 characters.
    if (size > 0) ::GetWindowTextA(control, value, size);
  } else {
    ::SetWindowTextA(control, value);
  }
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
  HWND control = pDX->PrepareEditCtrl(nIDC);
  if (!pDX->m_bSaveAndValidate) {
    ::SetWindowTextA(control, std::to_string(value).c_str());
    return;
  }
  long long parsed = 0;
  // The range check runs in 64 bits before narrowing, so "3000000000" is rejected instead of
  // wrapping. Because Fail throws, value stays unchanged.
  if (!ParseNumber(ControlText(control), INT_MIN, INT_MAX, &parsed)) {
    AfxMessageBox("Please enter an integer.");
    pDX->Fail();
  }
  value = static_cast<int>(parsed);
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
  HWND control = pDX->PrepareEditCtrl(nIDC);
  if (!pDX->m_bSaveAndValidate) {
    ::SetWindowTextA(control, std::to_string(value).c_str());
    return;
  }
  long long parsed = 0;
  // The lower bound of 0 makes any minus sign fail.
  if (!ParseNumber(ControlText(control), 0, UINT_MAX, &parsed)) {
    AfxMessageBox("Please enter a positive integer.");
    pDX->Fail();
  }
  value = static_cast<UINT>(parsed);
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  HWND control = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    // The raw answer is stored, so a three-state box can give BST_INDETERMINATE.
    value = static_cast<int>(::SendMessageA(control, BM_GETCHECK, 0, 0));
  } else {
    ::SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
  }
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
  HWND control = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) value = -1;
  int index = 0;
  // Walks from the first button through the following siblings until the next WS_GROUP window,
  // counting from 0. When saving, value becomes the last checked index, or stays -1. When loading,
  // the button at index value is checked and the rest are cleared.
  for (HWND h = control; h; h = ::GetWindow(h, GW_HWNDNEXT), ++index) {
    if (h != control && (::GetWindowLongPtrA(h, GWL_STYLE) & WS_GROUP)) break;
    if (pDX->m_bSaveAndValidate) {
      if (::SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
    } else {
      ::SendMessageA(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
}

void DDV_MaxChars(CDataExchange* pDX, const std::string& value, int nChars) {
  DDV_MaxChars(pDX, value.c_str(), nChars);
}

void DDV_MaxChars(CDataExchange* pDX, const char* value, int nChars) {
  // When loading, this limits the last prepared control to nChars instead of validating.
  if (!pDX->m_bSaveAndValidate) {
    if (pDX->m_idLastControl) {
      ::SendDlgItemMessageA(pDX->m_pDlgWnd->m_hWnd, pDX->m_idLastControl, EM_LIMITTEXT,
                            static_cast<WPARAM>(nChars), 0);
    }
    return;
  }
  // strlen counts bytes. A null value passes.
  if (value && std::strlen(value) > static_cast<std::size_t>(nChars)) {
    char text[64];
    std::snprintf(text, sizeof text, "Enter no more than %d characters.", nChars);
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    pDX->Fail();
  }
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
  // The check runs only when saving, and both bounds are inclusive.
  if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
  char text[96];
  std::snprintf(text, sizeof text, "Enter an integer between %d and %d.", minVal, maxVal);
  AfxMessageBox(text, MB_ICONEXCLAMATION);
  pDX->Fail();
}
