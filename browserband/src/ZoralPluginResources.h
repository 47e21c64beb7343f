// The band's resources: the toolbar layout, its bitmap's size, the product
// menu, the string table and the options dialogs, registered under the band
// module's own handle.
#pragma once

#include <span>

#include "win32/window.h"

// Toolbar resource, its bitmap and the product menu.
inline constexpr UINT IDR_ZORALTOOLBAR = 201;
inline constexpr UINT IDR_PRODUCTMENU = 203;
// Commands.
inline constexpr int ID_PRODUCT = 10768;
inline constexpr int ID_COMBO_SLOT = 1;
inline constexpr int ID_OPTIONS = 32781;
inline constexpr int ID_DIAL = 32782;
inline constexpr int ID_SHOWHIDE = 32783;
inline constexpr int ID_MENU_OPTIONS = 32777;
inline constexpr int ID_MENU_ABOUT = 32784;
inline constexpr int ID_MENU_LAUNCH = 32785;
// Dialog templates and their controls.
inline constexpr UINT IDD_OPTIONS = 204;
inline constexpr int IDC_TAB_AREA = 210;
inline constexpr int ID_APPLY = 3;
inline constexpr UINT IDD_OTHER_PAGE = 212;
inline constexpr int IDC_WARN_BEFORE_DIAL = 208;
inline constexpr int IDC_HISTORY_COUNT = 209;
inline constexpr int IDC_ENABLE_LINKING = 210;
inline constexpr int IDC_UNDERLINE = 213;
inline constexpr int IDC_CUSTOM_COLOR = 214;
inline constexpr int IDC_COLOR_SWATCH = 215;
inline constexpr int IDC_PROTOCOL_STANDARD = 216;
inline constexpr int IDC_PROTOCOL_HTTP = 217;

// The call set-up dialog: its picture and bitmap, the own number, the
// "Don't Show Again" check box and the number to dial.
inline constexpr UINT IDD_CALLSETUP = 216;
inline constexpr int IDC_SETUP_PICTURE = 226;
inline constexpr UINT IDB_CALLSETUP = 224;
inline constexpr int IDC_OWN_NUMBER = 234;
inline constexpr int IDC_DONT_SHOW = 212;
inline constexpr int IDC_DIAL_NUMBER = 211;
// The confirmation before a dial through the client (text 211 shows the
// number, check box 212 as above).
inline constexpr UINT IDD_CONFIRMCALL = 214;
// The PIN dialog: its picture and bitmap, the PIN and its repetition.
inline constexpr UINT IDD_PIN = 263;
inline constexpr int IDC_PIN_PICTURE = 250;
inline constexpr UINT IDB_PIN = 262;
inline constexpr int IDC_PIN = 251;
inline constexpr int IDC_PIN_AGAIN = 208;
// "RGN" resources: the outlines of the skinned dialogs.
inline constexpr UINT IDR_RGN_CALLSETUP = 235;
inline constexpr UINT IDR_RGN_CALLPROGRESS = 239;
inline constexpr UINT IDR_RGN_PIN = 261;

// The toolbar resource: bitmap size and command list (0: a separator).
struct ToolbarResource {
  WORD width;
  WORD height;
  std::span<const WORD> items;
};
// The toolbar resource `id`, or null when the module has none.
const ToolbarResource* FindToolbarResource(UINT id);
// Images in bitmap resource 201.
inline constexpr int kToolbarBitmapImages = 5;

// The band module's handle for its resources.
HINSTANCE BandModule();
// Registers the dialog templates and menus once (later calls do nothing).
void RegisterBandResources();
// The string resource `id`, or null when there is none.
const char* BandString(UINT id);

// The call-progress dialog: template 235, its controls and its pictures.
inline constexpr UINT IDD_CALL_PROGRESS = 235;
inline constexpr int IDC_PROGRESS_BACKGROUND = 246;
inline constexpr int IDC_PROGRESS_FAILED_BANNER = 242;
inline constexpr int IDC_PROGRESS_NOT_COMPLETED_BANNER = 243;
inline constexpr int IDC_PROGRESS_NUMBER = 211;
inline constexpr int IDC_PROGRESS_WAITING_1 = 245;
inline constexpr int IDC_PROGRESS_WAITING_2 = 238;
inline constexpr int IDC_PROGRESS_CONNECTING_1 = 239;
inline constexpr int IDC_PROGRESS_CONNECTING_2 = 240;
inline constexpr int IDC_PROGRESS_CONNECTING_3 = 241;
inline constexpr int IDC_PROGRESS_TRY_AGAIN = 248;
inline constexpr UINT IDB_PROGRESS_BACKGROUND = 254;
inline constexpr UINT IDB_PROGRESS_FAILED_BANNER = 259;
inline constexpr UINT IDB_PROGRESS_NOT_COMPLETED_BANNER = 260;
inline constexpr UINT IDB_PROGRESS_WAITING_1 = 250;
inline constexpr UINT IDB_PROGRESS_WAITING_2 = 251;
inline constexpr UINT IDB_PROGRESS_CONNECTING_1 = 266;
inline constexpr UINT IDB_PROGRESS_CONNECTING_2 = 267;
inline constexpr UINT IDB_PROGRESS_CONNECTING_3 = 268;
inline constexpr UINT IDB_PROGRESS_TRY_AGAIN = 255;
inline constexpr UINT IDR_PROGRESS_REGION = 239;
// Registers the call-progress template and pictures (called once by
// RegisterBandResources).
void RegisterCallProgressResources();
