#include "client/TessarovalApp.h"

#include <filesystem>
#include <system_error>

#include "client/CommandLine.h"
#include "client/LogMessage.h"
#include "client/MainWindowMessages.h"
#include "client/RunningProcesses.h"
#include "client/SecondCopy.h"
#include "client/SkinControl.h"
#include "qvshared/QvContracts.h"
#include "win32/com.h"
#include "win32/dialog.h"
#include "win32/files.h"
#include "win32/message_box.h"
#include "win32/registry.h"
#include "win32/roots.h"
#include "win32/sync.h"
#include "win32/utf8.h"

namespace kt::client {
namespace {

struct ProcessValues {
  std::string install_folder = kValueNotFound;
  std::string program_name = kValueNotFound;
  std::string data_folder = kValueNotFound;
};

ProcessValues& Values() {
  static ProcessValues values;
  return values;
}

// A text value of the machine-wide settings key that fits `max_length`
// characters; kValueNotFound otherwise.
std::string ReadMachineText(const char* name, std::size_t max_length) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return kValueNotFound;
  std::string buffer(max_length + 1, '\0');
  DWORD type = 0;
  DWORD size = static_cast<DWORD>(buffer.size());
  const LONG result =
      RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || type != REG_SZ) return kValueNotFound;
  buffer.resize(std::min<std::size_t>(size, buffer.size()));
  buffer.resize(buffer.find('\0') == std::string::npos ? buffer.size() : buffer.find('\0'));
  // A value stored without its NUL may fill the whole buffer: too long.
  if (buffer.empty() || buffer.size() > max_length) return kValueNotFound;
  // A text that is not UTF-8 was written in Windows-1252.
  return kt::text::StoredTextAsUtf8(buffer);
}

// Whether the machine-wide settings cannot be read because their hive is damaged.
bool MachineSettingsDamaged() {
  HKEY key = nullptr;
  const LONG result = RegOpenKeyEx(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, 0, KEY_READ, &key);
  if (result == ERROR_SUCCESS) RegCloseKey(key);
  return result == ERROR_REGISTRY_CORRUPT;
}

// "Tessaroval" in the user's roaming application-data folder.
std::string FindDataFolder() {
  char folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPath(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)))
    return kValueNotFound;
  return kt::files::JoinPath(folder, "Tessaroval");
}

bool Found(const std::string& value) { return value != kValueNotFound; }

// The runtime folder holds the single-instance block, the window socket and
// the automation sockets: without it a second start would become a second
// primary copy and its request be lost. False (said in ERROR.LOG and in a
// box) when there is none; a refused usual folder is named too.
bool HasRuntimeFolder() {
  const std::filesystem::path runtime = kt::roots::RuntimeDir();
  const std::filesystem::path refused = kt::roots::RefusedRuntimeDir();
  const std::filesystem::path overlong = kt::roots::OverlongRuntimeDir();
  // The window system's sockets below a longer folder would not fit their addresses.
  const std::string too_long = overlong.string() + " is too long for the sockets below it (more than " +
                               std::to_string(kt::roots::kMaxRuntimeDirLength) + " characters)";
  if (!runtime.empty()) {
    if (!refused.empty()) {
      LogMessage(
          "@E The runtime folder %s is not this user's own or is open to others; %s is used instead "
          "(InitInstance())",
          refused.c_str(), runtime.c_str());
    }
    if (!overlong.empty()) {
      LogMessage("@E The runtime folder %s; %s is used instead (InitInstance())", too_long.c_str(),
                 runtime.c_str());
    }
    return true;
  }
  std::string why = refused.empty() ? "" : refused.string() + " is not this user's own or is open to others";
  if (!overlong.empty()) why += (why.empty() ? "" : "; ") + too_long;
  if (why.empty()) why = "cannot be made";
  LogMessage("@E No private runtime folder: %s; the client ends (InitInstance())", why.c_str());
  const std::string text = "Tessaroval Desktop cannot start: it has no private runtime folder (" + why +
                           ")." + (refused.empty() ? "" : " Remove that folder and start it again.");
  MessageBox(nullptr, text.c_str(), "Tessaroval Desktop", MB_OK | MB_ICONSTOP);
  return false;
}

void LogRequest(const PendingRequest& request) {
  LogMessage("cmdtype=%d | phone=%s | eid=%s | sid=%s | autodialtype=%d", request.kind, request.number,
             request.eid, request.sid, request.number_type);
}

}  // namespace

const std::string& InstallFolder() { return Values().install_folder; }
const std::string& ProgramFileName() { return Values().program_name; }
const std::string& UserDataFolder() { return Values().data_folder; }

std::string InstallFilePath(std::string_view file) { return kt::files::JoinPath(InstallFolder(), file); }

bool RegisterMainWindowClass() {
  WNDCLASSA wc{};
  if (GetClassInfoA(nullptr, WC_DIALOG, &wc)) {
    wc.lpszClassName = kMainWindowClass;
    if (RegisterClassA(&wc)) return true;
  }
  return GetClassInfoA(nullptr, kMainWindowClass, &wc) != FALSE;
}

}  // namespace kt::client

using namespace kt::client;

CTessarovalApp::CTessarovalApp()
    : count_processes_(static_cast<int (*)(const char*, int)>(&CountRunningProcesses)) {}

CTessarovalApp::~CTessarovalApp() {
  EndSkin();
  if (com_initialized_) CoUninitialize();
}

BOOL CTessarovalApp::InitInstance() {
  AfxEnableControlContainer();
  Enable3dControls();

  app_mutex_ = CreateMutexA(nullptr, TRUE, kAppMutexName);
  if (!RegisterMainWindowClass()) LogMessage("@E Cannot register the main window class (InitInstance())");

  ProcessValues& values = Values();
  values.data_folder = FindDataFolder();
  values.install_folder = ReadMachineText(qv_settings::InstallPath.name, kInstallPathMax);
  values.program_name = ReadMachineText(qv_settings::AppExecName.name, kProgramNameMax);
  if (Found(values.data_folder) && MachineSettingsDamaged()) {
    // A damaged hive does not stop the client: it runs from where it lies.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
      values.install_folder = self.parent_path().string();
      values.program_name = self.filename().string();
    }
    LogMessage("@E The machine-wide settings (%s) are damaged; the client starts from %s (InitInstance())",
               kt::registry::HiveFile(HKEY_LOCAL_MACHINE).c_str(), values.install_folder.c_str());
  }
  // Not installed for this user: end without a word.
  if (!Found(values.install_folder) || !Found(values.data_folder) || !Found(values.program_name))
    return FALSE;
  if (!HasRuntimeFolder()) return FALSE;

  com_initialized_ = SUCCEEDED(CoInitialize(nullptr));
  StartSkin(InstallFilePath(kSkinFileName));

  const std::string_view line = m_lpCmdLine ? std::string_view(m_lpCmdLine) : std::string_view();
  // The look for a running copy and, when there is none, this copy's own
  // publication are one step for the other copies: the lock is held from
  // the look until the main window's checker holds it (and released only
  // while this copy waits for a copy that is ending).
  CInstanceChecker look(kInstanceMutexName);
  look.SetGiveUpAfter(give_up_ms_);
  if (count_processes_ && count_processes_(values.program_name.c_str(), 1) == 1) {
    look.LockInstanceMutex();
    if (!RunSecondCopy(line)) return FALSE;
    LogMessage("***Primary instance reassigned***");
    RunPrimary(line, true, look);
  } else {
    LogMessage("***Starting primary instance***");
    look.LockInstanceMutex();
    RunPrimary(line, false, look);
  }
  return FALSE;
}

bool CTessarovalApp::RunSecondCopy(std::string_view line) {
  LogMessage("***Starting secondary instance***");
  CInstanceChecker checker(kInstanceMutexName);
  // Waits while a primary copy is still starting.
  checker.LockInstanceMutex();
  HWND owner = nullptr;
  const HWND primary = FindRunningCopy(checker, owner);
  if (!primary) {
    LogMessage("Primary instance not found!");
    return true;
  }
  if (IsRestartCommand(line)) {
    LogMessage("Restart detected... closing primary instance...");
    if (!PostMessageA(owner, WM_FORCE_CLOSE, 0, 0)) {
      const DWORD error = GetLastError();
      // A copy that ends withdraws its block before its window goes: a block
      // still there belongs to a copy that runs on (stopped or hung), and
      // taking over would make two primaries.
      if (checker.IsAnotherInstanceRunning()) {
        LogMessage(
            "@E The running copy could not be told to close (error %lu); it stays the primary and "
            "this copy ends (InitInstance())",
            static_cast<unsigned long>(error));
        LogMessage("***Closing secondary instance***");
        return false;
      }
      LogMessage("The running copy ended before it could be told to close (InitInstance())");
    }
    return true;
  }
  ForwardCommandLine(line, primary, owner);
  BringToFront(owner);
  LogMessage("Activated primary instance");
  LogMessage("***Closing secondary instance***");
  ending_ = Ending::kHandedOver;
  return false;
}

void CTessarovalApp::RunPrimary(std::string_view line, bool take_over, CInstanceChecker& look) {
  PendingRequest request;
  if (!take_over && !line.empty()) {
    if (IsRestartCommand(line)) {
      LogMessage("Restart requested, but previous instance was not found");
    } else {
      ParseCommandLine(line, CommandLineRole::kPrimary, request);
    }
  }
  LogRequest(request);
  if (!main_window_factory_) {
    LogMessage("@E No main window to run (InitInstance())");
    return;
  }
  // Until this copy owns the single instance it shows nothing: no main
  // window, no log-in, no call list. A copy that stays (or becomes) the
  // primary meanwhile gets this copy's request instead.
  const CInstanceChecker::Ownership owned = look.WaitToOwnInstance();
  if (owned != CInstanceChecker::Ownership::kOwned) {
    if (owned == CInstanceChecker::Ownership::kAnotherPublished) {
      LogMessage(
          "Another copy became the primary meanwhile: this copy hands over to it and ends (InitInstance())");
    } else {
      LogMessage(
          "@E The running copy is still there after %lu s: this copy hands over to it and ends "
          "(InitInstance())",
          static_cast<unsigned long>(give_up_ms_ / 1000));
    }
    if (HandOverToRunningCopy(line)) {
      LogMessage("***Closing secondary instance***");
      ending_ = Ending::kHandedOver;
    }
    return;
  }
  std::unique_ptr<MainWindowHost> window = main_window_factory_(request);
  if (!window) return;
  m_pMainWnd = window->Window();
  window->InstanceChecker().LockInstanceMutex();
  look.ReleaseLock();
  window->DoModal();
  const bool gave_up = window->InstanceChecker().GaveUp();
  LogMessage("***Closing primary instance***");
  m_pMainWnd = nullptr;
  window.reset();
  ending_ = Ending::kClosed;
  // Another copy stayed (or became) the primary: it gets this copy's request.
  if (gave_up && HandOverToRunningCopy(line)) {
    LogMessage("***Closing secondary instance***");
    ending_ = Ending::kHandedOver;
  }
}

int CTessarovalApp::ExitInstance() {
  if (app_mutex_) {
    CloseHandle(app_mutex_);
    app_mutex_ = nullptr;
  }
  return CWinApp::ExitInstance();
}
