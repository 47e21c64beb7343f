// Files in the user's runtime folder that stand for named kernel objects.
//
// A name becomes a file name by keeping letters, digits, '_' and '-' and
// writing every other byte as %XX, so no name can reach outside the folder or
// clash with another. Creating, opening and removing these files happens under
// one exclusive flock on the folder's ".objects.lock", so "does anyone still
// hold it?" is answered without races between processes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/unique_fd.h"
#include "errno_map.h"
#include "win32/wintypes.h"

namespace kt::kernel {

// The path for the object `name` with `suffix` (".mutex", ".map", ...).
// Empty, with the last error set, for an empty or over-long name or when the
// runtime folder is unusable.
std::filesystem::path ObjectFilePath(std::string_view name, std::string_view suffix);

// Holds the exclusive lock under which object files are created, opened and
// removed. ok() is false (last error set) when it could not be taken.
class ObjectFilesGuard {
 public:
  explicit ObjectFilesGuard(const std::filesystem::path& folder);
  ObjectFilesGuard(const ObjectFilesGuard&) = delete;
  ObjectFilesGuard& operator=(const ObjectFilesGuard&) = delete;
  bool ok() const { return static_cast<bool>(fd_); }

 private:
  base::UniqueFd fd_;
};

// Opens (with O_CREAT in `flags`, creates with mode 0600) a file that must be
// a regular file of this user closed to everyone else; never follows a link.
// Invalid, with the last error set (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED,
// ...), when it cannot be opened or is not such a file.
base::UniqueFd OpenPrivateFile(const std::filesystem::path& path, int flags);

// flock that retries on EINTR; true when the lock was taken, false with errno.
bool Flock(int fd, int operation);

}  // namespace kt::kernel
