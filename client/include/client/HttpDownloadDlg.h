// CHttpDownloadDlg (template 308): downloads one file over HTTP(S) into a
// local file on a worker thread, showing status, description, progress, time
// left, rate and an animation. The software update is its user: it sets the
// address and the local path, runs it modally and reads the result.
#pragma once

#include <string>

#include "afx/dialog.h"

// Posted by the worker to the dialog: wParam 0 finished (complete, or stopped
// after an abort), 1 failed, 2 the server answered 503.
inline constexpr UINT WM_DOWNLOAD_FINISHED = 0x8001;

namespace kt::client {

// Results of DoModal.
inline constexpr int kDownloadComplete = 1;     // IDOK: the file is complete
inline constexpr int kDownloadCancelled = 2;    // IDCANCEL: aborted by the user, or the start failed
inline constexpr int kDownloadFailed = 3;       // the transfer failed
inline constexpr int kDownloadUnavailable = 0;  // the server answered 503

inline constexpr UINT IDD_HTTP_DOWNLOAD = 308;

void RegisterHttpDownloadDlgResources();

}  // namespace kt::client

class CHttpDownloadDlg : public CDialog {
 public:
  CHttpDownloadDlg();
  ~CHttpDownloadDlg() override;

  // Set by the caller before DoModal; every other option keeps its default.
  std::string m_sURLToDownload;
  std::string m_sFileToDownloadInto;
  // The failure's text once DoModal has returned kDownloadFailed or kDownloadUnavailable.
  const std::string& ErrorText() const { return m_sError; }

 private:
  std::string m_sError;
  // The rest of the members, the worker and the handlers: see HttpDownloadDlg*.cpp.
};
