// Whole-file reads and writes that never leave a half-written file behind:
// new content goes to a temporary file in the target's folder, is synced, and
// only then takes the target's name; then the folder is synced.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/unique_fd.h"

namespace kt::base {

// A new, empty file ".<name>.XXXXXX" beside `target`, opened for writing with `mode`.
// Temporary files of `target` that killed writers left behind (ours, named so,
// unchanged for minutes) are removed first. Answers 0 or an errno.
int OpenTempNextTo(const std::filesystem::path& target, unsigned mode, UniqueFd& fd,
                   std::filesystem::path& temp);

// Gives the finished temporary file the target's name, replacing the target or,
// with `no_replace`, failing with EEXIST when it exists. The temporary file is
// gone afterwards either way. The folder is synced after the rename, so a 0
// means the new content survives a power loss too. Answers 0 or an errno.
int CommitTemp(const std::filesystem::path& temp, const std::filesystem::path& target, bool no_replace);

// Writes all of `data` to `fd`. Answers 0 or an errno.
int WriteAll(int fd, std::string_view data);

// Temporary file, write, sync, close, commit. Answers 0 or an errno.
int WriteFileAtomically(const std::filesystem::path& target, std::string_view data, unsigned mode,
                        bool no_replace);

// Reads all of an open file, refusing (EFBIG) one longer than `max` bytes.
int ReadWholeFile(int fd, std::size_t max, std::string& out);

}  // namespace kt::base
