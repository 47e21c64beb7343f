// The log folder across sessions: each session writes a new file (and a new
// part whenever one is full), so that without pruning the folder grows for
// ever. At the start of a session and at each new part, the oldest of the
// library's own files go until the others (the file in use aside) number at
// most keepFiles and hold at most keepBytes; the file in use is bounded by
// itself (fileBytes, AppendFileStream.h).
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace logfolder {

constexpr std::uint64_t kKeepBytes = 64ull * 1024 * 1024;
constexpr std::size_t kKeepFiles = 50;

struct Bounds {
  std::uint64_t fileBytes = 64ull * 1024 * 1024;  // one file (a part)
  std::uint64_t keepBytes = kKeepBytes;
  std::size_t keepFiles = kKeepFiles;
};
// The bounds the library's log uses; tests lower them to keep floods small.
Bounds bounds();
void set_bounds(const Bounds& bounds);

struct Pruned {
  unsigned files = 0;
  std::uint64_t bytes = 0;
  unsigned failed = 0;  // files that were to go but could not be removed
  int error = 0;        // errno of the last failure
};

// Removes from `folder` the oldest (by modification time) regular files of
// this user named `prefix` + digits and "_" + `suffix`, all but the newest
// that fit within keepFiles and keepBytes; a file larger than keepBytes by
// itself is removed alone, without the older files. `inUse` (the open
// file's fstat) is never removed nor counted. Links and other files stay.
Pruned prune(const std::string& folder, const std::string& prefix, const std::string& suffix,
             const struct stat& inUse, std::uint64_t keepBytes = kKeepBytes,
             std::size_t keepFiles = kKeepFiles);

}  // namespace logfolder
