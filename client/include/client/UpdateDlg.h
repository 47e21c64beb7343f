// UpdateDlg (template 237, "Software Update Alert"): the host of the optional
// update's silent 30-second countdown. The main window creates it hidden on
// first use and never shows it; Prepare refills it and starts the countdown,
// whose end downloads and starts the updater when the user was not active in
// its last 30 seconds.
//
// Source files by concern: UpdateDlg.cpp (the countdown, Update Now, Update
// Later, the download), UpdateDlgResources.cpp (template 237).
//
// User-interface thread only.
#pragma once

#include "afx/dialog.h"
#include "afx/list_ctrl.h"
#include "client/Picture.h"

class CTessarovalDlg;

namespace kt::client {

enum UpdateDlgIds : UINT {
  IDD_UPDATE = 237,
  IDC_UPDATE_TEXT = 1227,
  IDC_UPDATE_BEGINS_IN = 1228,
  IDC_UPDATE_LATER_HINT = 1229,
  IDC_UPDATE_COUNTDOWN = 1230,
  IDC_UPDATE_SECONDS = 1231,
  IDC_UPDATE_COMPONENTS = 1237,
};

// Text 1227 as the template has it (a mandatory update keeps it).
inline constexpr char kUpdateTemplateText[] =
    "One or more components are currently out of date and may require an update.";
inline constexpr UINT_PTR kCountdownTimer = 1;
inline constexpr UINT kCountdownTickMs = 1000;
inline constexpr int kCountdownSeconds = 30;

// Registers template 237.
void RegisterUpdateDlgResources();

}  // namespace kt::client

class UpdateDlg : public CDialog {
 public:
  // `main` is the parent and outlives the dialog.
  explicit UpdateDlg(CTessarovalDlg& main);
  ~UpdateDlg() override;
  UpdateDlg(const UpdateDlg&) = delete;
  UpdateDlg& operator=(const UpdateDlg&) = delete;

  // Resets the countdown to 30, enables the buttons, refills the component
  // list and, for an optional update, starts the countdown.
  void Prepare();
  // Stops the countdown, downloads the updater and starts it; true when the
  // updater started (the client is ending).
  bool DownloadAndRun();
  bool CountdownRunning() const { return m_nTimerId != 0; }
  int Ticks() const { return m_nTicks; }

  // "Update Now" and "Update Later".
  void OnOK() override;
  void OnCancel() override;

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  void StopCountdown();
  // The conference panel's last-activity time := now.
  void RenewActivity();
  void AddComponentRow(int row, const char* name_format, const char* installed, const char* latest);

  CTessarovalDlg& m_main;
  CListCtrl m_components;
  CPicture m_logo;
  UINT_PTR m_nTimerId = 0;
  int m_nTicks = 0;
};
