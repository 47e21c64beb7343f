// Template 308, the download dialog, and its strings 32890-32921. Ids, kinds,
// texts and styles are the system's; the geometry (dialog units) is ours:
// the animation and the logo area along the top, the status and the file
// description, the progress bar, the two labelled values, and Cancel.
//
// The animation control opens clip 309 by id; the window system's animation
// control records what it is told and shows no frames, so no clip bytes are
// registered.
#include "client/HttpDownloadDlg.h"
#include "win32/common_controls.h"
#include "win32/controls.h"
#include "win32/dialog.h"
#include "win32/string_table.h"

namespace kt::client {
namespace {

using kt::ui::DialogItem;
using kt::ui::DialogTemplate;

// The left margin and width shared by the status line, file description and progress bar; the
// right edge is 240 in a 250-wide dialog.
constexpr short kLeft = 10;
constexpr short kWidth = 230;

// A left-aligned static line, 9 units tall; fixed captions use id -1, since no code reaches them.
DialogItem Text(int id, const char* text, short x, short y, short cx) {
  return {.id = id, .kind = "Static", .text = text, .x = x, .y = y, .cx = cx, .cy = 9, .style = SS_LEFT};
}

// A function-local static is built on the first call and is the same object afterwards, so the
// registered pointer stays valid.
const DialogTemplate& DownloadTemplate() {
  // The caption is empty because SetPercentage sets it at run time. Items stack top to bottom: the
  // animation at 8–38, status at 48, description at 60, progress at 74–84, time left at 92, rate
  // at 104, and Cancel at 128–142. The labels are 78 wide and their values start at 90 with width
  // 150, ending at 240 like the rows above.
  static const DialogTemplate download{.id = IDD_HTTP_DOWNLOAD,
                                       .caption = "",
                                       .cx = 250,
                                       .cy = 150,
                                       .items = {
                                           {.id = IDC_DOWNLOAD_ANIMATE,
                                            .kind = ANIMATE_CLASSA,
                                            .x = kLeft,
                                            .y = 8,
                                            .cx = 40,
                                            .cy = 30,
                                            .style = ACS_TRANSPARENT},
                                           Text(IDC_DOWNLOAD_STATUS, "", kLeft, 48, kWidth),
                                           Text(IDC_DOWNLOAD_FILEDESC, "", kLeft, 60, kWidth),
                                           {.id = IDC_DOWNLOAD_PROGRESS,
                                            .kind = PROGRESS_CLASSA,
                                            .x = kLeft,
                                            .y = 74,
                                            .cx = kWidth,
                                            .cy = 10,
                                            .style = WS_BORDER},
                                           Text(-1, "Estimated Time Left:", kLeft, 92, 78),
                                           Text(IDC_DOWNLOAD_TIMELEFT, "", 90, 92, 150),
                                           Text(-1, "Transfer Rate:", kLeft, 104, 78),
                                           Text(IDC_DOWNLOAD_RATE, "", 90, 104, 150),
                                           {.id = IDCANCEL,
                                            .kind = "Button",
                                            .text = "Cancel",
                                            .x = 190,
                                            .y = 128,
                                            .cx = 50,
                                            .cy = 14,
                                            .style = BS_PUSHBUTTON | WS_TABSTOP},
                                       }};
  return download;
}

// %1 and %2 are placeholders filled when the strings are formatted; FormatText in the dialog fills
// only %1, for example in the overwrite question and the file errors.
const kt::ui::StringResource kStrings[] = {
    {IDS_HTTPDOWNLOAD_CONNECTED, "Connected to %1"},
    {IDS_HTTPDOWNLOAD_RESOLVING_NAME, "Resolving name: %1"},
    {IDS_HTTPDOWNLOAD_CONNECTING, "Connecting to %1"},
    {IDS_HTTPDOWNLOAD_REDIRECTING, "Redirecting to %1"},
    {IDS_HTTPDOWNLOAD_GENERIC_ERROR, "An error occurred while attempting to download the file, Error:%1"},
    {IDS_HTTPDOWNLOAD_FAIL_CONNECT_SERVER, "An error occurred connecting to the server, Error:%1"},
    {IDS_HTTPDOWNLOAD_INVALID_SERVER_RESPONSE,
     "Failed to receive a valid response from the server, Error:%1"},
    {IDS_HTTPDOWNLOAD_INVALID_HTTP_RESPONSE,
     "Failed to receive a valid HTTP response from the server, Response Code:%1"},
    {IDS_HTTPDOWNLOAD_ERROR_READFILE, "An error occurred while downloading the file, Error:%1"},
    {IDS_HTTPDOWNLOAD_PERCENTAGE, "%1% of %2 Completed"},
    {IDS_HTTPDOWNLOAD_OF, "%1 of %2"},
    {IDS_HTTPDOWNLOAD_SECONDS, "%1 sec"},
    {IDS_HTTPDOWNLOAD_MINUTES, "%1 min"},
    {IDS_HTTPDOWNLOAD_MINUTES_AND_SECONDS, "%1 min %2 sec"},
    {IDS_HTTPDOWNLOAD_BYTES, "%1 Bytes"},
    {IDS_HTTPDOWNLOAD_KILOBYTES, "%1 KB"},
    {IDS_HTTPDOWNLOAD_MEGABYTES, "%1 MB"},
    {IDS_HTTPDOWNLOAD_TIMELEFT, "%1 (%2 copied)"},
    {IDS_HTTPDOWNLOAD_BYTESPERSECOND, "%1 Bytes/Sec"},
    {IDS_HTTPDOWNLOAD_KILOBYTESPERSECOND, "%1 KB/Sec"},
    {IDS_HTTPDOWNLOAD_OK_TO_OVERWRITE, "The file '%1' already exists.\nDo you want to replace it?"},
    {IDS_HTTPDOWNLOAD_FAIL_FILE_OPEN, "An error occured while opening the file to be downloaded, Error:%1"},
    {IDS_HTTPDOWNLOAD_ABORTING_TRANSFER, "Aborting transfer"},
    {IDS_HTTPDOWNLOAD_FAIL_FILE_SEEK,
     "An error occurred while seeking to the end of the file to be downloaded, Error:%1"},
    {IDS_HTTPDOWNLOAD_GETTING_FILE_INFORMATION, "Getting file information"},
    {IDS_HTTPDOWNLOAD_RESOLVED_NAME, "Resolved name to %1"},
    {IDS_HTTPDOWNLOAD_TOO_LARGE, "The file to be downloaded is larger than the %1 allowed"},
};

}  // namespace

// Registers the one download template and all the strings under a null module handle.
void RegisterHttpDownloadDlgResources() {
  kt::ui::RegisterDialogTemplates(nullptr, {&DownloadTemplate(), 1});
  kt::ui::RegisterStringResources(nullptr, kStrings);
}

}  // namespace kt::client
