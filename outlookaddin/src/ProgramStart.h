// Starting a program of the install folder from a command line, without a
// shell and without waiting for it.
#pragma once

#include <string>

namespace modGlobals {

// `folder` and `name` joined as a folder and a file name are: one backslash
// between them, none added when the folder already ends with one.
std::string BuildPath(const std::string& folder, const std::string& name);

// Starts `commandLine` (the quoted program path, then its arguments) with
// its window shown as `show` asks; false when no process was started.
bool StartProgram(const std::string& commandLine, int show);

}  // namespace modGlobals
