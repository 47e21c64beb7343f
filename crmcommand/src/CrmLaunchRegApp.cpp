#include "crmcommand/CrmLaunchRegApp.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "act/automation.h"
#include "afx/afxdisp.h"
#include "qvshared/QvSettings.h"
#include "win32/message_box.h"
#include "win32/registry.h"
#include "win32/utf8.h"

namespace {

namespace dispid = kt::act::dispid;
using kt::act::Variant;

constexpr char kMenuText[] = "Dial Selected Contacts";
constexpr char kUsage[] = "Usage: crmlaunchreg.exe /s /u \ns = silent \nu = uninstall";
constexpr char kInvalidParameter[] = "Invalid parameter";
constexpr char kNoOle[] = "Unable to initialize OLE object.";
constexpr char kNoAct[] = "Unable to load ActCmd.dll. May be missing or not registered";
constexpr char kNotInstalled[] =
    "Unable to read the client's installation settings (InstallPath, AppExecName). "
    "The auxiliary command was not changed.";
constexpr char kAddError[] = "Error adding auxiliary command";
constexpr char kInstalled[] = "Auxiliary command installed";
constexpr char kUninstalled[] = "Auxiliary command uninstalled";
// The request the client takes from its command line: the contacts selected in ACT!.
constexpr char kSelectedContactsRequest[] = " 99";
// A setting that reads "0" ends the run without a word.
constexpr char kNothingToDo[] = "0";
// Members 7 and 8 are called with each of these numbers in turn.
constexpr int kNotifications = 4;

void Show(const std::string& text) { AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION); }

// The command line's tokens: the text split at blanks and slashes.
std::vector<std::string> Tokens(const char* line) {
  std::vector<std::string> tokens;
  std::string token;
  for (const char* c = line ? line : ""; *c; ++c) {
    if (*c == ' ' || *c == '/') {
      if (!token.empty()) tokens.push_back(std::move(token));
      token.clear();
    } else {
      token += *c;
    }
  }
  if (!token.empty()) tokens.push_back(std::move(token));
  return tokens;
}

// The client's machine-wide settings, each "" when it cannot be read, is not
// a REG_SZ or does not fit its buffer.
struct ClientSettings {
  std::string install_path;
  std::string app_name;
  std::string app_exec_name;
};

std::string ReadSetting(HKEY key, const QV_SETTINGS_VALUE& value) {
  std::array<char, 512> buffer{};  // the largest of the three, its NUL included
  const DWORD capacity = std::min<DWORD>(value.size, buffer.size());
  DWORD size = capacity;
  DWORD type = 0;
  if (RegQueryValueEx(key, value.name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    return {};
  }
  // The registry hands back the stored bytes as they are: a text that fills
  // the buffer without its NUL does not fit either.
  const std::size_t length = strnlen(buffer.data(), std::min(size, capacity));
  if (length >= capacity) return {};
  // A text that is not UTF-8 was written in Windows-1252.
  return kt::text::StoredTextAsUtf8(std::string_view(buffer.data(), length));
}

ClientSettings ReadClientSettings() {
  ClientSettings settings;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return settings;
  settings.install_path = ReadSetting(key, qv_settings::InstallPath);
  settings.app_name = ReadSetting(key, qv_settings::AppName);
  settings.app_exec_name = ReadSetting(key, qv_settings::AppExecName);
  RegCloseKey(key);
  return settings;
}

// Calls on ACT!'s auxiliary commands object. A call that fails ends the run:
// the caller stops, and the failure is shown unless the run is silent.
class AuxCommands {
 public:
  AuxCommands(kt::act::Object object, bool silent) : object_(std::move(object)), silent_(silent) {}

  // `what` names the step for the failure's message; *result (when given)
  // takes the call's number.
  bool Call(DISPID member, std::initializer_list<Variant> args, const char* what, LONG* result = nullptr) {
    Variant answer;
    HRESULT hr = object_.Call(member, args, &answer);
    if (SUCCEEDED(hr) && result) {
      if (SUCCEEDED(answer.ChangeType(VT_I4))) {
        *result = answer.lVal;
      } else {
        hr = DISP_E_TYPEMISMATCH;
      }
    }
    if (SUCCEEDED(hr)) return true;
    if (!silent_) {
      char text[160];
      std::snprintf(text, sizeof text, "%s failed (error 0x%08X).", what, static_cast<unsigned>(hr));
      Show(text);
    }
    return false;
  }

 private:
  kt::act::Object object_;
  bool silent_;
};

constexpr char kLookingUp[] = "Looking up the auxiliary command in ACT!";
constexpr char kRemoving[] = "Removing the auxiliary command from ACT!";
constexpr char kAdding[] = "Adding the auxiliary command to ACT!";

// Steps 6 and on: the ACT! object, the settings, and the command's removal
// and addition.
void ChangeCommand(bool install, bool silent) {
  kt::act::Object object;
  if (FAILED(kt::act::CreateObject(kt::act::kAuxCommandsProgId, &object))) {
    if (!silent) Show(kNoAct);
    return;
  }
  AuxCommands aux(std::move(object), silent);

  const ClientSettings settings = ReadClientSettings();
  if (settings.install_path == kNothingToDo || settings.app_name == kNothingToDo ||
      settings.app_exec_name == kNothingToDo) {
    return;
  }
  // Without a program name there is no command to name; without a folder the
  // command could not start the client.
  if (settings.app_exec_name.empty() || (install && settings.install_path.empty())) {
    if (!silent) Show(kNotInstalled);
    return;
  }
  const std::string& name = settings.app_exec_name;
  const std::string title = settings.app_name + " Desktop";
  std::string program = settings.install_path;
  if (program.empty() || program.back() != '\\') program += '\\';
  program += settings.app_exec_name;
  const std::string command_line = program + kSelectedContactsRequest;

  // An existing command goes first, in both modes, so that adding twice leaves one.
  LONG exists = 0;
  if (!aux.Call(dispid::kAuxExists, {Variant(name)}, kLookingUp, &exists)) return;
  if (exists != 0) {
    for (int n = 1; n <= kNotifications; ++n) {
      if (!aux.Call(dispid::kAuxBeforeRemove, {Variant(n), Variant(name)}, kRemoving)) return;
    }
    if (!aux.Call(dispid::kAuxRemove, {Variant(name)}, kRemoving)) return;
  }
  if (!install) {
    if (!silent) Show(kUninstalled);
    return;
  }

  if (!aux.Call(dispid::kAuxAdd,
                {Variant(name), Variant(command_line), Variant(settings.install_path), Variant(kMenuText),
                 Variant(title), Variant(program), Variant(program), Variant(SHORT{0})},
                kAdding)) {
    return;
  }
  if (!aux.Call(dispid::kAuxExists, {Variant(name)}, kLookingUp, &exists)) return;
  if (exists == 0) {
    if (!silent) Show(kAddError);
    return;
  }
  for (int n = 1; n <= kNotifications; ++n) {
    if (!aux.Call(dispid::kAuxAdded, {Variant(n), Variant(name)}, kAdding)) return;
  }
  if (!silent) Show(kInstalled);
}

}  // namespace

BOOL CCrmLaunchRegApp::InitInstance() {
  Enable3dControlsStatic();

  bool install = true;
  bool silent = false;
  bool usage = false;
  const std::vector<std::string> tokens = Tokens(m_lpCmdLine);
  if (!tokens.empty()) {
    const std::string& first = tokens[0];
    if (first == "s" || first == "S") {
      silent = true;
    } else if (first == "u" || first == "U") {
      install = false;
    } else if (first == "?") {
      usage = true;
    } else {
      Show(kInvalidParameter);
      usage = true;
    }
    // A third token and beyond are not looked at; "?" is taken first only.
    if (tokens.size() > 1 && first != "?") {
      const std::string& second = tokens[1];
      if (second == "s" || second == "S") {
        silent = true;
      } else if (second == "u" || second == "U") {
        install = false;
      } else {
        Show(kInvalidParameter);
        usage = true;
      }
    }
  }
  if (usage) {
    Show(kUsage);
    return FALSE;
  }

  if (!AfxOleInit()) {
    if (!silent) Show(kNoOle);
    return FALSE;
  }
  ChangeCommand(install, silent);
  return FALSE;
}
