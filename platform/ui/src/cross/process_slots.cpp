/*
 * Finds or makes the private registry folder and claims a slot in it: SlotFolder must succeed
 * first, then ClaimSlot walks slots from 1 upward and keeps the first lock file it can hold with
 * an exclusive non-blocking flock. The returned descriptor is the claim; closing it frees the
 * slot.
 */
#include "cross/process_slots.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "win32/roots.h"
#include "window_table.h"

namespace kt::ui::detail {
namespace {

namespace fs = std::filesystem;

// The runtime folder's length bound leaves room for the longest socket path.
static_assert(kMaxSlot == 4095);
// Strict less-than keeps one byte of sun_path free for the terminating null.
static_assert(kt::roots::kMaxRuntimeDirLength + std::string_view("/ui/4095.sock").size() <
              sizeof(sockaddr_un::sun_path));

fs::path LockPath(const fs::path& folder, std::uint32_t slot) {
  return folder / (std::to_string(slot) + ".lock");
}

}  // namespace

fs::path SlotFolder(const fs::path& runtime_dir) {
  if (runtime_dir.empty()) return {};
  fs::path folder = runtime_dir / "ui";
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st {};
  // lstat does not follow a link, so a symbolic link in place of the folder fails the directory
  // test; a folder of mode 0755 fails because 0755 & 077 is 055.
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
      (st.st_mode & 077) != 0) {
    return {};
  }
  return folder;
}

fs::path SlotSocketPath(const fs::path& folder, std::uint32_t slot) {
  return folder / (std::to_string(slot) + ".sock");
}

std::optional<SlotClaim> ClaimSlot(const fs::path& folder) {
  for (std::uint32_t slot = 1; slot <= kMaxSlot; ++slot) {
    fs::path path = LockPath(folder, slot);
    UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) continue;
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    const std::string pid = std::to_string(getpid());
    // Truncating first matters: writing "678" over a stale "12345" would leave "67845"; on failure
    // the descriptor closes and the lock goes with it.
    if (ftruncate(fd.get(), 0) != 0 ||
        pwrite(fd.get(), pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
      continue;
    }
    return SlotClaim{slot, std::move(fd)};
  }
  return std::nullopt;
}

}  // namespace kt::ui::detail
