#include "named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>

#include "runtime_object_files.h"

namespace kt::kernel {
namespace {

// The named mutexes this process has open. Guarded by Registry().mu, which is
// also held while their files are opened and removed.
struct NamedMutexRegistry {
  std::mutex mu;
  std::map<std::string, std::weak_ptr<NamedMutex>> by_name;
};

NamedMutexRegistry& Registry() {
  static NamedMutexRegistry* registry = new NamedMutexRegistry;
  return *registry;
}

}  // namespace

NamedMutex::NamedMutex(std::string name, std::filesystem::path users_path, std::filesystem::path lock_path,
                       base::UniqueFd users, base::UniqueFd lock)
    : name_(std::move(name)),
      users_path_(std::move(users_path)),
      lock_path_(std::move(lock_path)),
      users_(std::move(users)),
      lock_(std::move(lock)) {}

std::shared_ptr<NamedMutex> NamedMutex::Get(const std::string& name, bool create, bool* existed) {
  NamedMutexRegistry& registry = Registry();
  std::lock_guard<std::mutex> g(registry.mu);
  if (auto it = registry.by_name.find(name); it != registry.by_name.end()) {
    if (auto mutex = it->second.lock()) {
      *existed = true;
      return mutex;
    }
  }

  std::filesystem::path users_path = ObjectFilePath(name, ".mutex-users");
  std::filesystem::path lock_path = ObjectFilePath(name, ".mutex");
  if (users_path.empty() || lock_path.empty()) return nullptr;
  ObjectFilesGuard guard(users_path.parent_path());
  if (!guard.ok()) return nullptr;

  base::UniqueFd users = OpenPrivateFile(users_path, create ? O_RDWR | O_CREAT : O_RDWR);
  if (!users) return nullptr;
  // Nobody else keeps a shared lock: it is new, or its holders all died.
  const bool nobody = Flock(users.get(), LOCK_EX | LOCK_NB);
  if (!nobody && errno != EWOULDBLOCK) {
    SetLastError(base::Win32ErrorFromErrno(errno));
    return nullptr;
  }
  if (nobody && !create) {
    unlink(users_path.c_str());
    unlink(lock_path.c_str());
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  base::UniqueFd lock = OpenPrivateFile(lock_path, O_RDWR | O_CREAT);
  if (!lock) return nullptr;
  if (!Flock(users.get(), LOCK_SH)) {
    SetLastError(base::Win32ErrorFromErrno(errno));
    return nullptr;
  }
  if (nobody && Flock(lock.get(), LOCK_EX | LOCK_NB)) {
    // A new mutex: forget an owner that died with an earlier one of this name.
    if (ftruncate(lock.get(), 0) != 0) {
      // Harmless: the first owner would only see a false WAIT_ABANDONED.
    }
    Flock(lock.get(), LOCK_UN);
  }
  auto mutex = std::shared_ptr<NamedMutex>(
      new NamedMutex(name, std::move(users_path), std::move(lock_path), std::move(users), std::move(lock)));
  registry.by_name[name] = mutex;
  *existed = !nobody;
  return mutex;
}

NamedMutex::~NamedMutex() {
  NamedMutexRegistry& registry = Registry();
  std::lock_guard<std::mutex> g(registry.mu);
  if (auto it = registry.by_name.find(name_); it != registry.by_name.end() && it->second.expired()) {
    registry.by_name.erase(it);
  }
  // Closed while a thread still owns it: the others see it abandoned.
  if (OwnedByAnyThread()) ReleaseShared(true);
  ObjectFilesGuard guard(users_path_.parent_path());
  Flock(users_.get(), LOCK_UN);
  if (guard.ok() && Flock(users_.get(), LOCK_EX | LOCK_NB)) {
    // This process was the last to hold it: it stops existing.
    unlink(users_path_.c_str());
    unlink(lock_path_.c_str());
  }
}

DWORD NamedMutex::TakeShared() {
  if (!Flock(lock_.get(), LOCK_EX | LOCK_NB)) {
    if (errno == EWOULDBLOCK) return WAIT_TIMEOUT;
    SetLastError(base::Win32ErrorFromErrno(errno));
    return WAIT_FAILED;
  }
  char previous[32];
  const bool abandoned = pread(lock_.get(), previous, sizeof previous, 0) > 0;
  const std::string me = std::to_string(getpid());
  if (ftruncate(lock_.get(), 0) != 0 ||
      pwrite(lock_.get(), me.data(), me.size(), 0) != static_cast<ssize_t>(me.size())) {
    // The lock is ours all the same; only a later WAIT_ABANDONED could be missed.
  }
  return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

void NamedMutex::ReleaseShared(bool abandoned) {
  if (!abandoned && ftruncate(lock_.get(), 0) != 0) {
    // The next owner would see WAIT_ABANDONED; the lock is released all the same.
  }
  Flock(lock_.get(), LOCK_UN);
}

}  // namespace kt::kernel
