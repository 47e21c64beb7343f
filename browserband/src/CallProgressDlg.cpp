#include "CallProgressDlg.h"

#include <cstring>

#include "CallSettings.h"

namespace {

template <std::size_t N>
void CopyField(char (&field)[N], const char* text) {
  std::strncpy(field, text ? text : "", N - 1);
  field[N - 1] = '\0';
}

}  // namespace

CCallProgressDlg::CCallProgressDlg() = default;

CCallProgressDlg::~CCallProgressDlg() { WipeSecret(pin_, sizeof pin_); }

void CCallProgressDlg::SetCallParameters(const char* server, const char* own_number,
                                         const char* own_extension, const char* dial_number, const char* pin,
                                         int reseller_id) {
  CopyField(server_, server);
  CopyField(own_number_, own_number);
  CopyField(own_extension_, own_extension);
  CopyField(dial_number_, dial_number);
  CopyField(pin_, pin);
  reseller_id_ = reseller_id;
}

// Placeholder until the dialog is built: places no call.
INT_PTR CCallProgressDlg::DoModal(HWND owner) {
  m_hWnd = owner;
  return 0;
}
