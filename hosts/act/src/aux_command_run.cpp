// Running an auxiliary command as the user's pick of it in the menu does.
//
// The command line is the program path followed by the arguments. The
// program is the command's own program path when the line begins with it
// (so a path with blanks stays whole), else the line's first token. Paths
// may be written Windows-style ("C:\X\prog"): "\" becomes "/". The program
// starts from an argument vector, never through a shell, in the command's
// folder when it names one.
#include <string>
#include <vector>

#include "act_host/host.h"
#include "win32/files.h"
#include "win32/process.h"

namespace kt::act_host {

namespace {

std::string StartError(DWORD error, const std::string& program, const std::string& folder) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "no such program: " + program;
    case ERROR_DIRECTORY:
      return "no such folder: " + folder;
    default:
      return "cannot start " + program + " (error " + std::to_string(error) + ")";
  }
}

}  // namespace

std::string RunAuxCommand(Host& host, const std::string& name) {
  const auto command = host.store().Command(name);
  if (!command) return "no such command: " + name;
  std::string program = command->program;
  std::vector<std::string> arguments;
  if (!program.empty() && command->command_line.starts_with(program)) {
    arguments = kt::process::SplitArguments(std::string_view(command->command_line).substr(program.size()));
  } else {
    arguments = kt::process::SplitCommandLine(command->command_line);
    program = arguments.empty() ? std::string() : arguments.front();
    if (!arguments.empty()) arguments.erase(arguments.begin());
  }
  if (program.empty()) return "the command names no program";

  const std::string path = kt::files::NativePath(program);
  std::string line = kt::process::QuoteArgument(path);
  for (const std::string& argument : arguments) line += " " + kt::process::QuoteArgument(argument);
  const std::string folder = kt::files::NativePath(command->folder);
  STARTUPINFOA startup{sizeof(STARTUPINFOA), 0, 0};
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(path.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
    return StartError(GetLastError(), path, folder);
  }
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return {};
}

}  // namespace kt::act_host
