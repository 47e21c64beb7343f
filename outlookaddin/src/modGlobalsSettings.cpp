// The add-in's settings in QV_SETTINGS_KEY: the installer's machine-wide
// texts, and the per-user numbers seeded from the machine-wide value of the
// same name or a built-in default. Every key opened here is closed again;
// a step that fails is skipped and its variable keeps its default.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "AddinConnection.h"
#include "modGlobals.h"
#include "qvshared/QvSettings.h"
#include "win32/message_box.h"
#include "win32/registry.h"
#include "win32/utf8.h"

namespace modGlobals {
namespace {

// The HKCU key (opened or created with full access) and the HKLM key (read
// only), closed when this goes.
class SettingsKeys {
 public:
  SettingsKeys() = default;
  ~SettingsKeys() {
    if (user_) RegCloseKey(user_);
    if (machine_) RegCloseKey(machine_);
  }
  SettingsKeys(const SettingsKeys&) = delete;
  SettingsKeys& operator=(const SettingsKeys&) = delete;

  bool CreateUser() {
    return RegCreateKeyEx(HKEY_CURRENT_USER, QV_SETTINGS_KEY, 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_ALL_ACCESS, nullptr, &user_, nullptr) == ERROR_SUCCESS;
  }
  // The existing HKCU key for writing; it is not created.
  bool OpenUser() {
    return RegOpenKeyEx(HKEY_CURRENT_USER, QV_SETTINGS_KEY, 0, KEY_ALL_ACCESS, &user_) == ERROR_SUCCESS;
  }
  bool OpenMachine() {
    return RegOpenKeyEx(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, 0, KEY_READ, &machine_) == ERROR_SUCCESS;
  }
  HKEY user() const { return user_; }
  HKEY machine() const { return machine_; }

 private:
  HKEY user_ = nullptr;
  HKEY machine_ = nullptr;
};

// What a query of a number found.
enum class Stored {
  kMissing,  // no such value (or no key)
  kOther,    // a value of another type or size, or one that cannot be read
  kNumber,   // a REG_DWORD of 4 bytes
};

Stored QueryStored(HKEY key, const char* name, std::uint32_t* stored) {
  if (!key) return Stored::kMissing;
  DWORD type = 0;
  DWORD data = 0;
  DWORD size = sizeof data;
  const LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
  if (rc == ERROR_FILE_NOT_FOUND) return Stored::kMissing;
  if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof data) return Stored::kOther;
  *stored = data;
  return Stored::kNumber;
}

// A REG_DWORD of 4 bytes; false when it is missing or of another form.
bool QueryDword(HKEY key, const char* name, std::uint32_t* stored) {
  return QueryStored(key, name, stored) == Stored::kNumber;
}

void WriteDword(HKEY key, const char* name, std::int16_t value) {
  const DWORD data = EncodeSetting(value);
  RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
}

// HKCU's value, else HKLM's (then written back to HKCU), else the variable's
// default (written back too). A value that cannot be decoded leaves *value.
// A user's value of another type counts as missing but stays as it is: it
// may be another program's (the client reads EnableJLog too).
void SeededRead(const SettingsKeys& keys, const char* name, std::int16_t* value) {
  std::uint32_t stored = 0;
  const Stored user = QueryStored(keys.user(), name, &stored);
  if (user == Stored::kNumber) {
    DecodeSetting(stored, value);
    return;
  }
  if (QueryDword(keys.machine(), name, &stored)) DecodeSetting(stored, value);
  if (user == Stored::kMissing) WriteDword(keys.user(), name, *value);
}

// The range rule of the 0/1 switches.
void KeepSwitch(std::int16_t* value, std::int16_t otherwise) {
  if (*value != 0 && *value != 1) *value = otherwise;
}

// A machine-wide text into a buffer of `size` bytes (at most 256): "" when
// the key or the value is missing or the text does not fit. The registry
// hands back the stored bytes as they are, so a text that fills the buffer
// without its NUL does not fit either.
std::string ReadMachineText(const char* name, DWORD size) {
  SettingsKeys keys;
  if (!keys.OpenMachine()) return {};
  std::array<char, 256> buffer{};
  size = std::min<DWORD>(size, buffer.size());
  DWORD bytes = size;
  DWORD type = 0;
  if (RegQueryValueEx(keys.machine(), name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    return {};
  }
  const std::size_t length = strnlen(buffer.data(), std::min(bytes, size));
  if (length >= size) return {};
  // A text that is not UTF-8 was written in Windows-1252.
  return kt::text::StoredTextAsUtf8(std::string_view(buffer.data(), length));
}

// The toolbar type the options dialog would save differs from the one read.
bool ToolbarTypeChanged() {
  return (gStandardToolbar == 1 && gUsePopupMenus == 1) || (gStandardToolbar != 1 && gUsePopupMenus == 0);
}

constexpr char kRestartNotice[] =
    "Please note: You must close and restart Microsoft Outlook in order for your changes to take affect.";

}  // namespace

void GetInstallPath() {
  gInstallPath = ReadMachineText(qv_settings::InstallPath.name, 256);
  gMailUnsent = false;
}
void GetAppName() { gAppName = ReadMachineText(qv_settings::AppName.name, 64); }
void GetAppExecName() { gAppExecName = ReadMachineText(qv_settings::AppExecName.name, 64); }

void GetDebugSetting() {
  gEnableDebug = 0;
  SettingsKeys keys;
  if (!keys.CreateUser()) return;
  keys.OpenMachine();
  SeededRead(keys, "EnableDebug", &gEnableDebug);
}

void GetPluginSettings() {
  gShowZL = 0;
  gEnableZL = 0;
  SettingsKeys keys;
  if (!keys.OpenMachine()) return;
  std::uint32_t stored = 0;
  if (QueryDword(keys.machine(), qv_settings::ShowZL.name, &stored)) DecodeSetting(stored, &gShowZL);
  KeepSwitch(&gShowZL, 0);
  if (gShowZL != 1 || !keys.CreateUser()) return;
  SeededRead(keys, "EnableZL", &gEnableZL);
  KeepSwitch(&gEnableZL, 0);
}

void SavePluginSetting() {
  if (gShowZL != 1) return;
  SettingsKeys keys;
  if (keys.OpenUser()) WriteDword(keys.user(), "EnableZL", gEnableZL);
}

// An Outlook 9 build older than 4527 (its last four characters, fraction
// dropped) cannot show the toolbar as a popup; nor can one whose build does
// not read as a number: digits with an optional fraction, nothing else (no
// sign, exponent, "inf" or "nan").
bool PopupMenusSupported(const std::string& version) {
  if (!version.starts_with("9")) return true;
  const std::string_view build =
      std::string_view(version).substr(version.size() > 4 ? version.size() - 4 : 0);
  const std::size_t point = build.find('.');
  const std::string_view whole = build.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? "" : build.substr(point + 1);
  const auto digits = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(whole) || !digits(fraction) || whole.size() + fraction.size() == 0) return false;
  int number = 0;  // at most four digits
  for (char c : whole) number = number * 10 + (c - '0');
  return number >= 4527;
}

void GetOptions() {
  gEnableTBEI = gEnableTBCTI = gEnableTBCLI = gEnableTBJI = gEnableTBTI = gEnableDL = 1;
  gEnableDLZL = 0;
  gEnableJLog = 1;
  gPopupMenusSupported = true;
  gUsePopupMenus = 1;
  gStandardToolbar = 1;

  // A version that cannot be read passes the Outlook 9 test but gives no
  // build number: no popup.
  std::string version;
  gPopupMenusSupported = tessaroval_addin::OutlookVersion(&version) && PopupMenusSupported(version);

  SettingsKeys keys;
  if (!keys.CreateUser()) return;
  keys.OpenMachine();
  for (auto [name, variable] :
       {std::pair{"EnableTBEI", &gEnableTBEI}, std::pair{"EnableTBCTI", &gEnableTBCTI},
        std::pair{"EnableTBCLI", &gEnableTBCLI}, std::pair{"EnableTBJI", &gEnableTBJI},
        std::pair{"EnableTBTI", &gEnableTBTI}, std::pair{"EnableDL", &gEnableDL}}) {
    SeededRead(keys, name, variable);
    KeepSwitch(variable, 1);
  }
  if (gShowZL == 1) {
    SeededRead(keys, qv_settings::EnableDLZL.name, &gEnableDLZL);
    KeepSwitch(&gEnableDLZL, 0);
  } else {
    gEnableDLZL = 0;
  }
  SeededRead(keys, qv_settings::EnableJLog.name, &gEnableJLog);
  KeepSwitch(&gEnableJLog, 0);
  if (gPopupMenusSupported) {
    SeededRead(keys, "UsePopupMenus", &gUsePopupMenus);
    KeepSwitch(&gUsePopupMenus, 1);
  } else {
    gUsePopupMenus = 0;
  }
  if (gUsePopupMenus == 1) gStandardToolbar = 0;
}

void SaveOptions() {
  SettingsKeys keys;
  if (!keys.OpenUser()) return;
  WriteDword(keys.user(), "EnableTBEI", gEnableTBEI);
  WriteDword(keys.user(), "EnableTBCTI", gEnableTBCTI);
  WriteDword(keys.user(), "EnableTBCLI", gEnableTBCLI);
  WriteDword(keys.user(), "EnableTBJI", gEnableTBJI);
  WriteDword(keys.user(), "EnableTBTI", gEnableTBTI);
  WriteDword(keys.user(), "EnableDL", gEnableDL);
  if (gShowZL == 1) WriteDword(keys.user(), qv_settings::EnableDLZL.name, gEnableDLZL);
  WriteDword(keys.user(), qv_settings::EnableJLog.name, gEnableJLog);
  WriteDword(keys.user(), "UsePopupMenus", gStandardToolbar == 1 ? 0 : 1);
  if (ToolbarTypeChanged()) ShowMessage(kRestartNotice);
}

void GetToolbarPosition() {
  gTBRowIdx = -1;
  gTBLeft = 0;
  SettingsKeys keys;
  if (!keys.CreateUser()) return;
  keys.OpenMachine();
  // A stored row of 0 means no saved row.
  std::uint32_t stored = 0;
  const Stored user = QueryStored(keys.user(), "TBRowIdx", &stored);
  if (user == Stored::kNumber) {
    DecodeSetting(stored, &gTBRowIdx);
  } else {
    if (QueryDword(keys.machine(), "TBRowIdx", &stored)) DecodeSetting(stored, &gTBRowIdx);
    if (gTBRowIdx == -1) gTBRowIdx = 0;
    if (user == Stored::kMissing) WriteDword(keys.user(), "TBRowIdx", gTBRowIdx);
  }
  if (gTBRowIdx == 0) gTBRowIdx = -1;
  SeededRead(keys, "TBLeft", &gTBLeft);
}

void SaveToolbarPosition() {
  SettingsKeys keys;
  if (!keys.OpenUser()) {
    gTBRowIdx = -1;
    gTBLeft = 0;
    return;
  }
  if (gTBRowIdx == -1) gTBRowIdx = 0;
  WriteDword(keys.user(), "TBRowIdx", gTBRowIdx);
  WriteDword(keys.user(), "TBLeft", gTBLeft);
}

}  // namespace modGlobals
