// The copy of a data file that a save of an earlier version moved aside while
// it wrote the new one ("modinfo.tmp" beside "modinfo.cfg", "grpitems.tmp"
// beside "grpitems.dat").
#pragma once

#include <string>

namespace kt::client {

// Settles a copy left at `aside` by an interrupted save before `file` is read:
// without `file` the aside copy is the last complete one and is moved back to
// `file`; beside `file` it is stale and deleted. True only when it was moved
// back, for the caller to log.
bool RecoverAsideCopy(const std::string& file, const std::string& aside);

}  // namespace kt::client
