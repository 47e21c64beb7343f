// The add-in's shared module: its settings (read from and written to
// QV_SETTINGS_KEY), Outlook's AfterMove preference, the debug log
// "outl_log.txt", the client start and window lookup, and the add-in's
// message box. Everything here runs on Outlook's user-interface thread; the
// variables live as long as the library stays loaded.
//
// No operation here reports a failure to its caller: a step that fails is
// skipped and the variables keep their defaults.
#pragma once

#include <cstdint>
#include <string>

#include "win32/window.h"

namespace modGlobals {

// --- Settings (16-bit values as the add-in keeps them) ---
extern std::string gInstallPath;  // machine-wide InstallPath
extern std::string gAppName;      // machine-wide AppName
extern std::string gAppExecName;  // machine-wide AppExecName
extern std::int16_t gEnableDebug;
extern std::int16_t gShowZL;
extern std::int16_t gEnableZL;
extern std::int16_t gEnableTBEI;
extern std::int16_t gEnableTBCTI;
extern std::int16_t gEnableTBCLI;
extern std::int16_t gEnableTBJI;
extern std::int16_t gEnableTBTI;
extern std::int16_t gEnableDL;
extern std::int16_t gEnableDLZL;
extern std::int16_t gEnableJLog;
extern bool gPopupMenusSupported;
extern std::int16_t gUsePopupMenus;
extern std::int16_t gStandardToolbar;
extern std::int16_t gTBRowIdx;
extern std::int16_t gTBLeft;
extern std::int16_t gAfterMove;

// The mail looked up last, and the flag for a mail that must get no dial links.
extern std::string gLastEntryID;
extern bool gMailUnsent;

void GetInstallPath();
void GetAppName();
void GetAppExecName();
void GetDebugSetting();
void GetToolbarPosition();
void SaveToolbarPosition();
void GetPluginSettings();
void SavePluginSetting();
void GetOptions();
void SaveOptions();
void GetAfterMoveSetting();
void SaveAfterMoveSetting();

// The registry encoding of a 16-bit setting: the DWORD whose hexadecimal
// digits are the value's decimal digits (250 <-> 0x250). Decode fails (false)
// for a digit A to F or a value above 32767.
std::uint32_t EncodeSetting(std::int16_t value);
bool DecodeSetting(std::uint32_t stored, std::int16_t* value);

// --- The debug log ---
// One line "<local date and time>- <text>" CR LF, appended to
// "outl_log.txt" in gInstallPath, only while gEnableDebug is 1.
void WriteLog(const std::string& text);

// --- The client ---
// The client's main window from its published instance block; 0 when none.
HWND GetPrevWnd();
// Starts the client: command 20 (dial) or 30 (add) with its arguments on the
// command line, any other command a plain start. Shows the start-failure
// message when the program is missing or does not start.
void LaunchApp(std::int16_t command, const std::string& entryId, std::int16_t phoneType,
               const std::string& storeId);

// --- The add-in's message box: OK, no icon, caption "Tessaroval" ---
void ShowMessage(const std::string& text);

}  // namespace modGlobals
