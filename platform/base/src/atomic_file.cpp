#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace kt::base {
namespace fs = std::filesystem;

int OpenTempNextTo(const fs::path& target, unsigned mode, UniqueFd& fd, fs::path& temp) {
  std::string name = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  int raw = mkostemp(buf.data(), O_CLOEXEC);
  if (raw < 0) return errno;
  fd.reset(raw);
  temp = buf.data();
  if (fchmod(raw, static_cast<mode_t>(mode)) != 0) {
    int err = errno;
    fd.reset();
    unlink(temp.c_str());
    return err;
  }
  return 0;
}

int CommitTemp(const fs::path& temp, const fs::path& target, bool no_replace) {
  int err = 0;
  if (!no_replace) {
    if (rename(temp.c_str(), target.c_str()) != 0) err = errno;
  } else if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    err = errno;
    if (err == EINVAL || err == ENOSYS) {
      // The file system cannot rename without replacing: a hard link fails the same way.
      err = link(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
    }
  }
  unlink(temp.c_str());
  return err;
}

int WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int WriteFileAtomically(const fs::path& target, std::string_view data, unsigned mode,
                        bool no_replace) {
  UniqueFd fd;
  fs::path temp;
  if (int err = OpenTempNextTo(target, mode, fd, temp)) return err;
  int err = WriteAll(fd.get(), data);
  if (!err && fsync(fd.get()) != 0) err = errno;
  if (!fd.close() && !err) err = errno;
  if (err) {
    unlink(temp.c_str());
    return err;
  }
  return CommitTemp(temp, target, no_replace);
}

int ReadWholeFile(int fd, std::size_t max, std::string& out) {
  out.clear();
  char buf[8192];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    if (out.size() + static_cast<std::size_t>(n) > max) return EFBIG;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace kt::base
