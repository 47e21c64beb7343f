/*
 * Loads the user's 32-byte key from a private file and creates it on first use. LoadUserKey tries
 * ReadKey and calls MakeKey only on ERROR_FILE_NOT_FOUND. MakeKey writes fresh random bytes
 * atomically with mode 0600, and the file is then read again. That way a process that loses the
 * race to create the file still ends up with the winner's key. Temporary copies of the key bytes
 * are wiped with OPENSSL_cleanse.
 */
#include "user_key.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include "atomic_file.h"
#include "base/unique_fd.h"
#include "errno_map.h"
#include "win32/roots.h"

namespace kt::dpapi {
namespace {

// ERROR_FILE_NOT_FOUND when there is no key file yet.
DWORD ReadKey(const std::filesystem::path& file, UserKey& key) {
  // O_NONBLOCK: a FIFO in its place is refused below, never waited on.
  base::UniqueFd fd(open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
  // ELOOP comes from O_NOFOLLOW meeting a symlink.
  if (!fd) return errno == ELOOP ? ERROR_ACCESS_DENIED : base::Win32ErrorFromErrno(errno);
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return base::Win32ErrorFromErrno(errno);
  if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
    return ERROR_ACCESS_DENIED;
  }
  std::string bytes;
  // The read is capped at the key's size. EFBIG, or a file of other than 32 bytes (for example
  // 31), gives ERROR_INVALID_DATA.
  int err = base::ReadWholeFile(fd.get(), key.size(), bytes);
  DWORD rc = ERROR_SUCCESS;
  if (err == EFBIG || (!err && bytes.size() != key.size())) {
    rc = ERROR_INVALID_DATA;
  } else if (err) {
    rc = base::Win32ErrorFromErrno(err);
  } else {
    std::copy(bytes.begin(), bytes.end(), key.begin());
  }
  OPENSSL_cleanse(bytes.data(), bytes.size());
  return rc;
}

DWORD MakeKey(const std::filesystem::path& file) {
  // The parent folder is made, with mode 0700, before the key file is written into it.
  if (!roots::EnsureDir(file.parent_path(), 0700)) return base::Win32ErrorFromErrno(errno);
  UserKey fresh{};
  if (RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1) return ERROR_GEN_FAILURE;
  int err = base::WriteFileAtomically(
      file, std::string_view(reinterpret_cast<const char*>(fresh.data()), fresh.size()), 0600, true);
  OPENSSL_cleanse(fresh.data(), fresh.size());
  // Another process that made its key first wins; its key is then read.
  return err == 0 || err == EEXIST ? ERROR_SUCCESS : base::Win32ErrorFromErrno(err);
}

}  // namespace

DWORD LoadUserKey(const std::filesystem::path& file, UserKey& key) {
  DWORD rc = ReadKey(file, key);
  if (rc != ERROR_FILE_NOT_FOUND) return rc;
  if ((rc = MakeKey(file)) != ERROR_SUCCESS) return rc;
  // Reading again puts the just-written or winning file through the same checks.
  return ReadKey(file, key);
}

}  // namespace kt::dpapi
