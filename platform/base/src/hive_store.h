// One hive file on disk: looked at afresh for every call (its text is read
// again only when the file is no longer the one last read), changed under an
// exclusive flock on "<file>.lock" and replaced as a whole.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>

#include "reg_key.h"

namespace kt::registry {

class HiveStore {
 public:
  // `mode` is the hive file's (and lock file's) mode; `dir_mode` that of a folder made for it.
  HiveStore(std::filesystem::path file, unsigned mode, unsigned dir_mode);

  // Reads the hive into the empty `root`. A missing file is an empty hive.
  // ERROR_ACCESS_DENIED when it cannot be read, ERROR_REGISTRY_CORRUPT when it
  // is damaged or too large (a file over the bound is refused unread).
  LONG Load(RegKey& root) const;

  // Locks, loads, lets `change` edit the tree and writes it back when `change`
  // answers ERROR_SUCCESS and sets its `changed` flag. A damaged file is never
  // rewritten. Answers the first error, else what `change` answered.
  using Change = std::function<LONG(RegKey& root, bool& changed)>;
  LONG Update(const Change& change) const;

  const std::filesystem::path& file() const { return file_; }

  // How many times this process has read a hive file's bytes (a test hook).
  static std::size_t FileReads();

 private:
  std::filesystem::path file_;
  unsigned mode_;
  unsigned dir_mode_;
};

}  // namespace kt::registry
