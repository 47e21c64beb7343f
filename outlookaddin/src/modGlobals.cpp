#include "modGlobals.h"

namespace modGlobals {

std::string gInstallPath;
std::string gAppName;
std::string gAppExecName;
std::int16_t gEnableDebug = 0;
std::int16_t gShowZL = 0;
std::int16_t gEnableZL = 0;
std::int16_t gEnableTBEI = 1;
std::int16_t gEnableTBCTI = 1;
std::int16_t gEnableTBCLI = 1;
std::int16_t gEnableTBJI = 1;
std::int16_t gEnableTBTI = 1;
std::int16_t gEnableDL = 1;
std::int16_t gEnableDLZL = 0;
std::int16_t gEnableJLog = 1;
bool gPopupMenusSupported = true;
std::int16_t gUsePopupMenus = 1;
std::int16_t gStandardToolbar = 1;
std::int16_t gTBRowIdx = -1;
std::int16_t gTBLeft = 0;
std::int16_t gAfterMove = 1;
std::string gLastEntryID;
bool gMailUnsent = false;

void GetInstallPath() {}
void GetAppName() {}
void GetAppExecName() {}
void GetDebugSetting() {}
void GetToolbarPosition() {}
void SaveToolbarPosition() {}
void GetPluginSettings() {}
void SavePluginSetting() {}
void GetOptions() {}
void SaveOptions() {}
void GetAfterMoveSetting() {}
void SaveAfterMoveSetting() {}
std::uint32_t EncodeSetting(std::int16_t value) { return static_cast<std::uint32_t>(value); }
bool DecodeSetting(std::uint32_t, std::int16_t*) { return false; }
void WriteLog(const std::string&) {}
HWND GetPrevWnd() { return nullptr; }
void LaunchApp(std::int16_t, const std::string&, std::int16_t, const std::string&) {}
void ShowMessage(const std::string&) {}

}  // namespace modGlobals
