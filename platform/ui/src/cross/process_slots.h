// The registry of which process listens where: one slot per process that
// owns windows, in the folder "ui" of the runtime folder.
//
//   <n>.lock   held (exclusive flock) by the slot's process for its life;
//              holds its process id as decimal text
//   <n>.sock   the Unix socket that process listens on
//
// n runs from 1 to 4095 and is the high part of every window handle of that
// process. A slot whose lock nobody holds is free (its process ended) and is
// taken by the next process that needs one; the lowest free slot is taken.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/unique_fd.h"

namespace kt::ui::detail {

using kt::base::UniqueFd;

// The registry folder below `runtime_dir`, made private (0700) when missing;
// empty when it cannot be made so.
std::filesystem::path SlotFolder(const std::filesystem::path& runtime_dir);

std::filesystem::path SlotSocketPath(const std::filesystem::path& folder, std::uint32_t slot);

struct SlotClaim {
  std::uint32_t slot = 0;
  UniqueFd lock;  // holds the slot while open
};

// Takes the lowest free slot for this process.
std::optional<SlotClaim> ClaimSlot(const std::filesystem::path& folder);

}  // namespace kt::ui::detail
