#include "hive_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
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

// The text last read of a hive file, reused while the file is that same file:
// the same device and inode (the entry keeps it open, so that its inode is
// not handed on to a later file), size, and change and modification times.
// A hive is replaced as a whole when written (a new inode), and a hand edit
// changes its times.
struct ReadHive {
  base::UniqueFd pin;
  struct stat st {};
  std::string text;
  std::uint64_t used = 0;  // when it was last read or used, on g_hive_uses
};

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// A few files are kept, the least recently used one giving way (a process
// uses three hives; tests use more roots).
constexpr std::size_t kKeptHives = 6;
std::mutex g_read_hives_lock;
std::map<std::string, ReadHive> g_read_hives;  // by file path; under g_read_hives_lock
std::uint64_t g_hive_uses = 0;                 // under g_read_hives_lock
std::atomic<std::size_t> g_hive_reads{0};

bool KeptText(const std::filesystem::path& file, const struct stat& st, std::string& text) {
  std::lock_guard<std::mutex> guard(g_read_hives_lock);
  const auto it = g_read_hives.find(file.string());
  if (it == g_read_hives.end() || !SameFile(it->second.st, st)) return false;
  text = it->second.text;
  it->second.used = ++g_hive_uses;
  return true;
}

void KeepText(const std::filesystem::path& file, base::UniqueFd fd, const struct stat& st,
              const std::string& text) {
  std::lock_guard<std::mutex> guard(g_read_hives_lock);
  if (!g_read_hives.contains(file.string()) && g_read_hives.size() >= kKeptHives) {
    g_read_hives.erase(
        std::min_element(g_read_hives.begin(), g_read_hives.end(),
                         [](const auto& a, const auto& b) { return a.second.used < b.second.used; }));
  }
  g_read_hives[file.string()] = ReadHive{std::move(fd), st, text, ++g_hive_uses};
}

}  // namespace

std::size_t HiveStore::FileReads() { return g_hive_reads.load(); }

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
  // An oversized file is refused from its size, unread.
  if (!S_ISREG(st.st_mode) || static_cast<std::uintmax_t>(st.st_size) > kMaxHiveFileSize) {
    return ERROR_REGISTRY_CORRUPT;
  }
  std::string text;
  if (!KeptText(file_, st, text)) {
    g_hive_reads.fetch_add(1);
    if (int err = base::ReadWholeFile(fd.get(), kMaxHiveFileSize, text)) {
      return err == EFBIG ? ERROR_REGISTRY_CORRUPT : static_cast<LONG>(base::Win32ErrorFromErrno(err));
    }
    KeepText(file_, std::move(fd), st, text);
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
