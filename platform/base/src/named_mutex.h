// A mutex shared by every process of the user under one name.
//
// Two files in the runtime folder stand for it: "<name>.mutex-users", on which
// every process that has it open keeps a shared flock (so it exists while a
// live process holds it), and "<name>.mutex", whose exclusive flock is the
// ownership. The owner writes its process id into "<name>.mutex" and clears it
// on release; a process that takes the lock and finds an id there knows that
// the previous owner died holding it (WAIT_ABANDONED). The kernel drops the
// flocks of a process that dies, so a killed owner never blocks the others.
//
// In one process all handles of a name share one object, and threads of the
// process take it through the in-process part of Mutex.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "base/unique_fd.h"
#include "mutex.h"

namespace kt::kernel {

class NamedMutex : public Mutex {
 public:
  // The process's object for `name`, opened or (with `create`) created.
  // *existed tells whether it existed before in this or another process.
  // Null with the last error set (ERROR_FILE_NOT_FOUND when it does not exist
  // and `create` is false).
  static std::shared_ptr<NamedMutex> Get(const std::string& name, bool create, bool* existed);

  ~NamedMutex() override;

  bool NeedsPolling() const override { return true; }

 protected:
  DWORD TakeShared() override;
  void ReleaseShared(bool abandoned) override;

 private:
  NamedMutex(std::string name, std::filesystem::path users_path, std::filesystem::path lock_path,
             base::UniqueFd users, base::UniqueFd lock);

  const std::string name_;
  const std::filesystem::path users_path_;
  const std::filesystem::path lock_path_;
  base::UniqueFd users_;  // shared flock while this process holds the mutex open
  base::UniqueFd lock_;   // exclusive flock while a thread of this process owns it
};

}  // namespace kt::kernel
