// The recorder behind kt::process::ShellRecorder.
#pragma once

#include "win32/process.h"

namespace kt::process::detail {

// Records the call and answers true while a recorder is installed.
bool RecordShellCall(LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory);

}  // namespace kt::process::detail
