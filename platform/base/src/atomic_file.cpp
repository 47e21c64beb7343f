#include "atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "win32/clock.h"

namespace kt::base {
namespace fs = std::filesystem;
namespace {

// No write takes this long: a temporary file untouched for longer was left
// by a writer that was killed or lost its power.
constexpr auto kStaleTempAge = std::chrono::minutes(5);

// The folder a file is in ("." for a bare name).
fs::path FolderOf(const fs::path& target) {
  fs::path folder = target.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

bool IsTempCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// True for ".<name>.XXXXXX", the name OpenTempNextTo gives a temporary file
// of `name` (the six characters are mkstemp's).
bool IsTempOf(std::string_view entry, std::string_view name) {
  constexpr std::size_t kRandom = 6;
  if (entry.size() != name.size() + 2 + kRandom || entry[0] != '.' || entry.substr(1, name.size()) != name ||
      entry[name.size() + 1] != '.') {
    return false;
  }
  for (char c : entry.substr(name.size() + 2)) {
    if (!IsTempCharacter(c)) return false;
  }
  return true;
}

// Removes the temporary files of `target` that earlier writers left behind:
// regular files of our user, named as ours are, whose inode has not changed
// for kStaleTempAge (its change time moves with every write, chmod and
// futimens, so a copy in progress never looks stale). This is tidying: a
// leftover that cannot be removed stays for the next write to try again, and
// the write itself goes on.
void RemoveStaleTemps(const fs::path& target) {
  const std::string name = target.filename().string();
  UniqueFd folder(open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return;
  const int listing_fd = dup(folder.get());
  if (listing_fd < 0) return;
  DIR* listing = fdopendir(listing_fd);
  if (!listing) {
    ::close(listing_fd);
    return;
  }
  const auto now = kt::clock::Get().Now();
  while (const dirent* entry = readdir(listing)) {
    if (!IsTempOf(entry->d_name, name)) continue;
    struct stat st {};
    if (fstatat(folder.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) continue;
    const auto changed_since_epoch = std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(st.st_ctim.tv_sec) + std::chrono::nanoseconds(st.st_ctim.tv_nsec));
    const auto changed = std::chrono::system_clock::time_point(changed_since_epoch);
    if (now - changed > kStaleTempAge) unlinkat(folder.get(), entry->d_name, 0);
  }
  closedir(listing);
}

// Makes a rename in `folder` durable: without this a power loss can bring
// back the old name although the write was acknowledged. A file system that
// cannot sync a folder (EINVAL) has nothing to lose here, and a folder we may
// write in but not read (EACCES) cannot be opened to be synced: the write
// has happened all the same and is not reported as failed.
int SyncFolder(const fs::path& folder) {
  UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return errno == EACCES ? 0 : errno;
  if (fsync(fd.get()) != 0 && errno != EINVAL) return errno;
  return 0;
}

}  // namespace

int OpenTempNextTo(const fs::path& target, unsigned mode, UniqueFd& fd, fs::path& temp) {
  RemoveStaleTemps(target);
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
  return err ? err : SyncFolder(FolderOf(target));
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

int WriteFileAtomically(const fs::path& target, std::string_view data, unsigned mode, bool no_replace) {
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
