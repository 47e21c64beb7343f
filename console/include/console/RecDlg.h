// RecDlg: "Start Recording" (template 286), a modeless child of the main
// window, made once on first use and then only shown and hidden. The
// moderator names the recording (optional); Continue checks the name and
// asks the service to start recording. The recording starts for the client
// only when the service acknowledges (OnRecordAcknowledged), which also
// closes the dialog.
//
// The dialog keeps the name of the last start the service acknowledged: the
// after-call entries name the recording of a call with it. A start cancelled,
// refused or never acknowledged leaves it as it was.
//
// Source files by concern: RecDlg.cpp (the form, Continue and Cancel, the
// acknowledgement), RecDlgResources.cpp (template 286).
//
// User-interface thread only; no lock.
#pragma once

#include <cstddef>
#include <string>

#include "client/MainWindowParts.h"

class CTessarovalDlg;
class CDialout;

namespace kt::console {

enum RecDlgIds : UINT {
  IDD_RECORDING = 286,
  IDC_RECORDING_NAME = 1243,
  IDC_RECORDING_BEEP = 1244,
};

// The longest name the edit takes.
inline constexpr int kRecordingNameMax = 100;

// Registers template 286.
void RegisterRecDlgResources();

}  // namespace kt::console

class RecDlg : public kt::client::RecordingDialogPart {
 public:
  explicit RecDlg(CTessarovalDlg& main);
  ~RecDlg() override;
  RecDlg(const RecDlg&) = delete;
  RecDlg& operator=(const RecDlg&) = delete;

  // Before every show: the edit emptied, Continue the default button, the
  // focus in the edit.
  void ResetFields() override;
  // The service acknowledged the start: the recording runs; the dialog closes.
  void OnRecordAcknowledged() override { OnRecordAck(); }
  std::string RecordingName() override { return m_szRecordingName; }

  void OnRecordAck();

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
  DECLARE_MESSAGE_MAP()

 private:
  // The name's check in order; false (the moderator told, the focus in the
  // edit) when it is refused.
  bool CheckName(std::string& name);
  // Shows `text` in a warning box captioned "Call Recording" and puts the
  // focus back into the edit.
  void Refuse(const char* text);
  // Hides the dialog and gives the main window its input back.
  void Close();
  void LimitName();
  CDialout* Panel() const;

  CTessarovalDlg& m_main;
  CWnd* m_pNameEdit = nullptr;
  char m_szRecordingName[256] = {};
  // The name of the start awaiting the service's acknowledgement.
  std::string m_requestedName;
};
