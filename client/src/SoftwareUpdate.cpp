/*
 * Fetches the updater into a private folder under the data folder, checks it and starts it.
 * PrepareUpdateFolder makes the data and update folders with owner-only rights and confirms,
 * through an opened descriptor, that the update folder is this user's real folder.
 * DownloadCheckedUpdater downloads through the run set by SetUpdateDownloadRun, or through the
 * HTTP download dialog when none is set. It then verifies the signature fetched from the URL plus
 * ".sig", confirms the file is this user's regular file and sets its mode, deleting the file on
 * any failure. StartUpdater opens the checked file with the shell.
 */
#include "client/SoftwareUpdate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>
#include <utility>

#include "client/HttpDownloadDlg.h"
#include "client/LogMessage.h"
#include "client/TessarovalDlg.h"
#include "client/UpdateSignature.h"
#include "win32/process.h"

namespace kt::client {
namespace {

// Owner read, write and execute, with nothing for anyone else; on the downloaded file, the execute
// bit is what lets the shell run it.
constexpr mode_t kPrivateMode = S_IRWXU;

// Closes a descriptor when it goes.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

std::mutex& RunLock() {
  static std::mutex lock;
  return lock;
}

UpdateDownloadRun& Run() {
  static UpdateDownloadRun run;
  return run;
}

// The run is copied under the lock and called outside it, so a long download never holds the lock.
// The size is widened to 64 bits before multiplying: 5000 MiB is 5,242,880,000 bytes, more than 32
// bits can hold.
int RunDownloadDialog(const std::string& url, const std::string& path, unsigned max_mib) {
  UpdateDownloadRun run;
  {
    std::lock_guard<std::mutex> guard(RunLock());
    run = Run();
  }
  if (run) return run(url, path);
  CHttpDownloadDlg dialog;
  dialog.m_sURLToDownload = url;
  dialog.m_sFileToDownloadInto = path;
  dialog.m_nMaxBytes = static_cast<std::uint64_t>(max_mib) * 1024 * 1024;
  return static_cast<int>(dialog.DoModal());
}

// Opens `path`, which must be a regular file or a folder (as `folder` says)
// of this user, without following a link.
Fd OpenOwned(const std::filesystem::path& path, bool folder, const char*& problem) {
  // O_NOFOLLOW fails a final link with ELOOP and O_DIRECTORY fails a non-folder with ENOTDIR. The
  // type and owner are then read from the opened descriptor, so what is checked is what is used.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (folder ? O_DIRECTORY : 0)));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0) {
    problem = errno == ELOOP || errno == ENOTDIR ? "it is a link or not a folder" : std::strerror(errno);
    return Fd(-1);
  }
  if ((folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) || st.st_uid != ::geteuid()) {
    problem = "it is not the user's own";
    return Fd(-1);
  }
  // Fd can be neither copied nor moved, so a named local cannot be returned: a duplicate goes out,
  // and fd closes the original.
  return Fd(::dup(fd.get()));
}

void DeleteUpdater() {
  std::error_code ignored;
  std::filesystem::remove(UpdaterPath(), ignored);
}

}  // namespace

std::filesystem::path UpdateFolder() { return DataFolder() / kUpdateFolderName; }
std::filesystem::path UpdaterPath() { return UpdateFolder() / kUpdaterFileName; }

bool PrepareUpdateFolder() {
  const std::filesystem::path data = DataFolder();
  if (data.empty()) {
    LogMessage("@E The update folder cannot be made: no data folder (PrepareUpdateFolder())");
    return false;
  }
  // EEXIST is accepted here; who owns an existing folder is checked by OpenOwned below.
  if (::mkdir(data.c_str(), kPrivateMode) != 0 && errno != EEXIST) {
    LogMessage("@E The data folder cannot be made: %s (PrepareUpdateFolder())", std::strerror(errno));
    return false;
  }
  const std::filesystem::path folder = UpdateFolder();
  if (::mkdir(folder.c_str(), kPrivateMode) != 0 && errno != EEXIST) {
    LogMessage("@E The update folder cannot be made: %s (PrepareUpdateFolder())", std::strerror(errno));
    return false;
  }
  const char* problem = "";
  const Fd fd = OpenOwned(folder, true, problem);
  if (!fd) {
    LogMessage("@E The update folder cannot be used: %s (PrepareUpdateFolder())", problem);
    return false;
  }
  // The mode is set on the opened folder, which narrows a folder that already existed with wider
  // rights.
  if (::fchmod(fd.get(), kPrivateMode) != 0) {
    LogMessage("@E The update folder cannot be made private: %s (PrepareUpdateFolder())",
               std::strerror(errno));
    return false;
  }
  return true;
}

void SetUpdateDownloadRun(UpdateDownloadRun run) {
  std::lock_guard<std::mutex> guard(RunLock());
  Run() = std::move(run);
}

int DownloadCheckedUpdater(CTessarovalDlg& main) {
  const std::string url = main.m_settings.m_szUpdatesURL;
  const std::string path = UpdaterPath().string();
  const int result = RunDownloadDialog(url, path, main.m_settings.m_nUpdateMaxMiB);
  LogMessage("Software update download ended with %d (DownloadCheckedUpdater())", result);
  if (result != kDownloadComplete) {
    DeleteUpdater();
    return result;
  }
  std::string signature;
  std::string reason;
  // Verification runs only when the signature was fetched, and reason is filled in by whichever
  // step fails.
  bool checked = FetchUpdateSignature(url + ".sig", signature, reason) &&
                 VerifyUpdateSignature(path, signature, main.m_settings.m_szUpdateKeyFile, reason);
  if (checked) {
    const char* problem = "";
    const Fd file = OpenOwned(UpdaterPath(), false, problem);
    if (!file || ::fchmod(file.get(), kPrivateMode) != 0) {
      reason = "the downloaded update cannot be made executable";
      checked = false;
    }
  }
  if (checked) return kDownloadComplete;
  LogMessage("@E The downloaded update was refused: %s (DownloadCheckedUpdater())", reason.c_str());
  DeleteUpdater();
  // Only a mandatory update tells the user; otherwise the refusal is only logged.
  if (main.m_bUpdateMandatory == 1) {
    const std::string text = "The software update failed: " + reason +
                             ".\r\n\r\nIf this problem persists, please contact us for assistance.";
    main.MessageBox(text.c_str(), "File Download Failed", MB_ICONERROR);
  }
  return kDownloadFailed;
}

bool StartUpdater() {
  const std::string path = UpdaterPath().string();
  const auto started = reinterpret_cast<std::intptr_t>(
      ShellExecuteA(nullptr, "open", path.c_str(), kUpdaterParameters, nullptr, SW_SHOWNORMAL));
  // ShellExecute reports success with a value above 32; 32 or less is an error code.
  if (started <= 32) {
    LogMessage("@E The updater could not be started (%ld) (StartUpdater())", static_cast<long>(started));
    return false;
  }
  LogMessage("The updater was started (StartUpdater())");
  return true;
}

}  // namespace kt::client
