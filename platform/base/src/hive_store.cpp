#include "hive_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "atomic_file.h"
#include "base/unique_fd.h"
#include "errno_map.h"
#include "hive_text.h"
#include "win32/roots.h"

namespace kt::registry {
namespace {

// Hive files stay far below this; a larger file is refused as damaged.
constexpr std::size_t kMaxHiveFileSize = 16u << 20;

LONG AccessOr(int err, LONG otherwise) {
  return err == EACCES || err == EPERM || err == EROFS ? ERROR_ACCESS_DENIED : otherwise;
}

}  // namespace

HiveStore::HiveStore(std::filesystem::path file, unsigned mode, unsigned dir_mode)
    : file_(std::move(file)), mode_(mode), dir_mode_(dir_mode) {}

LONG HiveStore::Load(RegKey& root) const {
  // O_NONBLOCK: a FIFO in the hive's place is refused as damaged below
  // instead of holding every settings call until someone writes to it.
  base::UniqueFd fd(open(file_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) {
    if (errno == ENOENT || errno == ENOTDIR) return ERROR_SUCCESS;
    return AccessOr(errno, static_cast<LONG>(base::Win32ErrorFromErrno(errno)));
  }
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return static_cast<LONG>(base::Win32ErrorFromErrno(errno));
  if (!S_ISREG(st.st_mode)) return ERROR_REGISTRY_CORRUPT;
  std::string text;
  if (int err = base::ReadWholeFile(fd.get(), kMaxHiveFileSize, text)) {
    return err == EFBIG ? ERROR_REGISTRY_CORRUPT : static_cast<LONG>(base::Win32ErrorFromErrno(err));
  }
  return ParseHive(text, root, nullptr) ? ERROR_SUCCESS : ERROR_REGISTRY_CORRUPT;
}

LONG HiveStore::Update(const Change& change) const {
  if (!roots::EnsureDir(file_.parent_path(), dir_mode_)) {
    return AccessOr(errno, ERROR_CANTWRITE);
  }
  std::filesystem::path lock_path = file_;
  lock_path += ".lock";
  base::UniqueFd lock(open(lock_path.c_str(),
                           O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW,
                           static_cast<mode_t>(mode_)));
  if (!lock) return AccessOr(errno, ERROR_CANTWRITE);
  while (flock(lock.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return ERROR_CANTWRITE;
  }

  RegKey root;
  if (LONG rc = Load(root); rc != ERROR_SUCCESS) return rc;
  bool changed = false;
  if (LONG rc = change(root, changed); rc != ERROR_SUCCESS || !changed) return rc;

  std::string text = FormatHive(root);
  if (text.size() > kMaxHiveFileSize) return ERROR_CANTWRITE;
  if (int err = base::WriteFileAtomically(file_, text, mode_, false)) {
    return AccessOr(err, ERROR_CANTWRITE);
  }
  return ERROR_SUCCESS;  // the lock goes with `lock`
}

}  // namespace kt::registry
