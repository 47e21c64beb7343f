// The client's application object and its start-up: this process either
// becomes the one running client (the primary copy, which runs the main
// window for its whole life) or hands its command line to the copy that
// already runs and ends (a second copy).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "afx/win_app.h"
#include "client/InstanceChecker.h"
#include "client/MainWindowHost.h"

namespace kt::client {

// A process-wide value that start-up did not find.
inline constexpr char kValueNotFound[] = "0";
inline constexpr char kMainWindowClass[] = "QVApp.DlgClass";
inline constexpr char kAppMutexName[] = "Tessaroval";
inline constexpr char kSkinFileName[] = "tessaroval.skf";
// What InstallPath and AppExecName may hold.
inline constexpr std::size_t kInstallPathMax = 511;
inline constexpr std::size_t kProgramNameMax = 63;

// Set once by start-up; kValueNotFound until then.
const std::string& InstallFolder();
const std::string& ProgramFileName();
const std::string& UserDataFolder();
// `file` in the install folder.
std::string InstallFilePath(std::string_view file);

// Registers the main window's class, a copy of the dialog class; true when
// it exists afterwards.
bool RegisterMainWindowClass();

}  // namespace kt::client

class CTessarovalApp : public CWinApp {
 public:
  CTessarovalApp();
  ~CTessarovalApp() override;

  // How the run of InitInstance ended for this copy.
  enum class Ending {
    kNotRun,      // no main window ran (not installed, no runtime folder, ...)
    kHandedOver,  // its request went to the running copy
    kClosed,      // its main window ran and closed
  };

  // Runs the whole client; always FALSE, so that the program then ends.
  BOOL InitInstance() override;
  int ExitInstance() override;

  // The main window the primary copy runs (set by the program).
  void SetMainWindowFactory(kt::client::MainWindowFactory factory) {
    main_window_factory_ = std::move(factory);
  }
  // Whether another copy runs; CountRunningProcesses unless a test sets it.
  void SetProcessCounter(std::function<int(const char*, int)> counter) {
    count_processes_ = std::move(counter);
  }
  // How long a copy waits for a running copy that is ending before it hands
  // over to it (kPublishGiveUpMs unless set).
  void SetGiveUpAfter(DWORD ms) { give_up_ms_ = ms; }

  Ending HowItEnded() const { return ending_; }

 private:
  // Answers false when the program is to end without running the main window.
  bool RunSecondCopy(std::string_view line);
  // Runs the main window once this copy owns the single instance. `look`
  // holds the named mutex from the look for a running copy; it is released
  // once the window's checker holds it.
  void RunPrimary(std::string_view line, bool take_over, CInstanceChecker& look);

  HANDLE app_mutex_ = nullptr;
  bool com_initialized_ = false;
  kt::client::MainWindowFactory main_window_factory_;
  std::function<int(const char*, int)> count_processes_;
  DWORD give_up_ms_ = kt::client::kPublishGiveUpMs;
  Ending ending_ = Ending::kNotRun;
};
