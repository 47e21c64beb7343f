// Whether a program runs: start-up asks whether another copy of the client
// runs, several contact-manager features whether Outlook or ACT! does.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "win32/process.h"

namespace kt::client {

// Error answers of CountRunningProcesses.
enum : int {
  kProcessListFailed = 605,       // the process table could not be read
  kProcessVersionFailed = 606,    // the system version could not be read
  kProcessPlatformUnknown = 607,  // neither of the two known platforms
  kProcessNameInvalid = 632,      // a name of no or more than 260 characters
};

inline constexpr std::size_t kProcessNameMax = 260;

using ProcessLister = std::function<bool(std::vector<kt::process::ProcessEntry>&)>;

// As below, over the processes `lister` reports.
int CountRunningProcesses(std::string_view name, int mode, const ProcessLister& lister);

}  // namespace kt::client

// `mode` below 1: 1 when a running program has the file name `name`, else 0.
// `mode` 1 or more: 1 when more than one does (another copy besides the
// caller), else 0. Names are compared without regard to case, and a name
// ending in ".exe" also finds the program without it. Or an error code above.
int CountRunningProcesses(const char* name, int mode);
