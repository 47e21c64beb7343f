// The steps the software update shares between its two roads (the download
// at once with the main window disabled, and the silent countdown of
// UpdateDlg): the private update folder, the download dialog's run, the
// updater's signature check, and the updater's start.
//
// The updater is "qvupdate.exe" in the folder "update" of the per-user data
// folder. That folder is only the user's (0700), so nothing else can change
// the file between its check and its start. The updater starts only once its
// signature verified (UpdateSignature.h), from an argument list, never
// through a shell.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

class CTessarovalDlg;

namespace kt::client {

inline constexpr char kUpdateFolderName[] = "update";
inline constexpr char kUpdaterFileName[] = "qvupdate.exe";
inline constexpr char kUpdaterParameters[] = "/SILENT";

std::filesystem::path UpdateFolder();
std::filesystem::path UpdaterPath();

// Makes the update folder ready: created with mode 0700 when missing; an
// existing one must be a real folder (not a link) that this user owns, and
// its mode becomes 0700. False (the cause logged) otherwise.
bool PrepareUpdateFolder();

// Runs the download dialog modally for `url` into `path` and answers its
// result (kDownloadComplete, ...).
using UpdateDownloadRun = std::function<int(const std::string& url, const std::string& path)>;
// Replaces the dialog's run (tests); an empty function puts the dialog back.
void SetUpdateDownloadRun(UpdateDownloadRun run);

// Downloads the updater from the update address into UpdaterPath() and
// checks its signature against the key of the setting UpdateKeyFile. The
// download dialog's result, except that a complete file whose signature
// cannot be fetched or does not verify counts as kDownloadFailed (for a
// mandatory update the user is told). A checked file is made 0700; every
// other result deletes the file.
int DownloadCheckedUpdater(CTessarovalDlg& main);

// Starts the checked updater with "/SILENT"; true when it started.
bool StartUpdater();

}  // namespace kt::client
