/*
 * Prunes the library's old log files in a folder. It lists names matching prefix, digits or "_",
 * and suffix. It keeps only regular files of the effective user, found through a directory
 * descriptor without following links, and skips the file in use. It sorts the rest newest first
 * and unlinks whatever falls outside the file and byte bounds. The bounds are process-wide atomics
 * read through bounds() and set_bounds().
 */
#include "LogFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string_view>
#include <vector>

namespace logfolder {
namespace {

std::atomic<std::uint64_t> g_fileBytes{Bounds{}.fileBytes};
std::atomic<std::uint64_t> g_keepBytes{Bounds{}.keepBytes};
std::atomic<std::size_t> g_keepFiles{Bounds{}.keepFiles};

// "<prefix><digits and _><suffix>": a name the library gives its log files.
bool is_log_name(std::string_view name, std::string_view prefix, std::string_view suffix) {
  // The middle must be non-empty. With prefix "net_" and suffix ".log", "net_.log" is rejected and
  // "net_12_3.log" passes.
  if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix)) {
    return false;
  }
  const std::string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  return std::all_of(middle.begin(), middle.end(), [](char c) { return (c >= '0' && c <= '9') || c == '_'; });
}

struct Entry {
  std::string name;
  std::uint64_t size = 0;
  struct timespec modified {};
};

bool newer(const Entry& a, const Entry& b) {
  if (a.modified.tv_sec != b.modified.tv_sec) return a.modified.tv_sec > b.modified.tv_sec;
  if (a.modified.tv_nsec != b.modified.tv_nsec) return a.modified.tv_nsec > b.modified.tv_nsec;
  // Equal times fall back to the name so the order is total.
  return a.name > b.name;
}

}  // namespace

Bounds bounds() { return {g_fileBytes.load(), g_keepBytes.load(), g_keepFiles.load()}; }

void set_bounds(const Bounds& bounds) {
  g_fileBytes = bounds.fileBytes;
  g_keepBytes = bounds.keepBytes;
  g_keepFiles = bounds.keepFiles;
}

Pruned prune(const std::string& folder, const std::string& prefix, const std::string& suffix,
             const struct stat& inUse, std::uint64_t keepBytes, std::size_t keepFiles) {
  Pruned pruned;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return pruned;
  // On success the DIR owns fd and closedir closes it.
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return pruned;
  }
  std::vector<Entry> entries;
  while (const dirent* d = readdir(dir)) {
    if (!is_log_name(d->d_name, prefix, suffix)) continue;
    struct stat st {};
    if (fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != geteuid()) {
      continue;
    }
    // Matching device and inode still find the open file after a rename.
    if (st.st_dev == inUse.st_dev && st.st_ino == inUse.st_ino) continue;
    entries.push_back({d->d_name, static_cast<std::uint64_t>(st.st_size), st.st_mtim});
  }
  std::sort(entries.begin(), entries.end(), newer);
  std::uint64_t keptBytes = 0;
  std::size_t keptFiles = 0;
  bool full = false;
  for (const Entry& entry : entries) {
    // The newest that fit stay and everything older goes, except that a
    // file larger than the whole bound goes alone: it could never fit.
    if (!full && entry.size <= keepBytes) {
      // No underflow: keptBytes never exceeds keepBytes. With keepBytes 100, sizes newest first of
      // 40, 150, 50 and 20 work out as follows. 40 stays, 150 goes alone, 50 stays, and 20 no
      // longer fits, so it and all older files go.
      if (keptFiles < keepFiles && entry.size <= keepBytes - keptBytes) {
        ++keptFiles;
        keptBytes += entry.size;
        continue;
      }
      full = true;
    }
    if (unlinkat(fd, entry.name.c_str(), 0) == 0) {
      ++pruned.files;
      pruned.bytes += entry.size;
    } else if (errno != ENOENT) {
      ++pruned.failed;
      pruned.error = errno;
    }
  }
  closedir(dir);
  return pruned;
}

}  // namespace logfolder
