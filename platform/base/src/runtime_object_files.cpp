/*
 * Turns kernel object names into file paths inside the user's runtime folder and supplies the
 * private-file opening and locking those files depend on. ObjectFilePath escapes the name, checks
 * its length and joins it with the suffix under kt::roots::RuntimeDir(). ObjectFilesGuard opens
 * ".objects.lock" through OpenPrivateFile and holds it under an exclusive flock, taken through
 * Flock. Failures are reported through SetLastError.
 */
#include "runtime_object_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "win32/roots.h"

namespace kt::kernel {
namespace {

// Room for the escaped name and a suffix within a file name of 255 bytes.
constexpr std::size_t kMaxEscapedName = 200;

bool KeptAsIs(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

std::filesystem::path ObjectFilePath(std::string_view name, std::string_view suffix) {
  if (name.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return {};
  }
  static const char kHex[] = "0123456789ABCDEF";
  std::string file;
  for (unsigned char c : name) {
    if (KeptAsIs(c)) {
      file += static_cast<char>(c);
    } else {
      file += '%';
      // Each escaped byte takes three characters: '.' (0x2E) becomes "%2E".
      file += kHex[c >> 4];
      file += kHex[c & 0xF];
    }
  }
  // The limit is checked before the suffix is added. A name of 66 escaped bytes (198 characters)
  // passes, while one of 67 (201) is refused.
  if (file.size() > kMaxEscapedName) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return {};
  }
  std::filesystem::path dir = kt::roots::RuntimeDir();
  if (dir.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return {};
  }
  file += suffix;
  return dir / file;
}

ObjectFilesGuard::ObjectFilesGuard(const std::filesystem::path& folder) {
  base::UniqueFd fd = OpenPrivateFile(folder / ".objects.lock", O_RDWR | O_CREAT);
  if (!fd) return;
  // LOCK_EX waits until any other holder lets go. On failure Flock leaves errno for the mapping.
  if (!Flock(fd.get(), LOCK_EX)) {
    SetLastError(base::Win32ErrorFromErrno(errno));
    return;
  }
  // fd_ is set only once the lock is held, so ok() means "locked".
  fd_ = std::move(fd);  // closing it drops the lock
}

base::UniqueFd OpenPrivateFile(const std::filesystem::path& path, int flags) {
  // O_NOFOLLOW makes a symlink fail with ELOOP, which is reported as access denied. Mode 0600
  // matters only when O_CREAT creates the file.
  base::UniqueFd fd(open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) {
    SetLastError(errno == ELOOP ? ERROR_ACCESS_DENIED : base::Win32ErrorFromErrno(errno));
    return fd;
  }
  struct stat st {};
  // The checks run on the opened descriptor, so the file checked is the file opened. It must be
  // regular, owned by the effective user and have no group or other bits.
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
      (st.st_mode & 077) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return base::UniqueFd();
  }
  return fd;
}

bool Flock(int fd, int operation) {
  int rc;
  do {
    rc = flock(fd, operation);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

}  // namespace kt::kernel
