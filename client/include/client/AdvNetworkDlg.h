// AdvNetworkDlg: "Advanced Network Settings" (template 321), run modally by
// the Network page's "Advanced..." button. It edits the connection
// keep-alive: the interval in seconds (at least 15, at most three digits)
// and one-way or two-way. Its own OK stores at once through the main window,
// whatever the Preferences dialog does afterwards; Cancel stores nothing.
//
// User-interface thread only.
#pragma once

#include "afx/dialog.h"

class CTessarovalDlg;

namespace kt::client {

enum AdvNetworkDlgIds : UINT {
  IDD_ADV_NETWORK = 321,
  IDC_ADV_INTERVAL = 1279,
  IDC_ADV_ONE_WAY = 1288,
  IDC_ADV_TWO_WAY = 1289,
};

// The shortest interval accepted, and the one shown for a stored interval
// below it.
inline constexpr int kMinKeepAliveSecs = 15;
inline constexpr int kShownKeepAliveSecs = 90;

}  // namespace kt::client

class AdvNetworkDlg : public CDialog {
 public:
  enum { IDD = kt::client::IDD_ADV_NETWORK };

  // `main` outlives the dialog.
  AdvNetworkDlg(CTessarovalDlg& main, CWnd* parent);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  // The warning box, then the interval box selected and focused.
  void Refuse(const char* text);

  CTessarovalDlg& m_main;
};
