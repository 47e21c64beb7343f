#include "LogFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

namespace logfolder {
namespace {

// "<prefix><digits and _><suffix>": a name the library gives its log files.
bool is_log_name(std::string_view name, std::string_view prefix, std::string_view suffix) {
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
  return a.name > b.name;
}

}  // namespace

Pruned prune(const std::string& folder, const std::string& prefix, const std::string& suffix,
             const struct stat& inUse, std::uint64_t keepBytes, std::size_t keepFiles) {
  Pruned pruned;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return pruned;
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
    if (st.st_dev == inUse.st_dev && st.st_ino == inUse.st_ino) continue;
    entries.push_back({d->d_name, static_cast<std::uint64_t>(st.st_size), st.st_mtim});
  }
  std::sort(entries.begin(), entries.end(), newer);
  std::uint64_t kept = 0;
  std::size_t index = 0;
  for (; index < entries.size(); ++index) {
    if (index >= keepFiles || entries[index].size > keepBytes - kept) break;
    kept += entries[index].size;
  }
  // The newest that fit stay; everything older goes.
  for (; index < entries.size(); ++index) {
    if (unlinkat(fd, entries[index].name.c_str(), 0) == 0) {
      ++pruned.files;
      pruned.bytes += entries[index].size;
    } else if (errno != ENOENT) {
      ++pruned.failed;
      pruned.error = errno;
    }
  }
  closedir(dir);
  return pruned;
}

}  // namespace logfolder
