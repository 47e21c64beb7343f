#include "client/RunningProcesses.h"

#include <cctype>
#include <string>

#include "win32/version.h"

namespace kt::client {
namespace {

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The module name of a process matches the upper-case target. The NT way
// compares without case; the other platform reports upper-case names and
// compares them as they are.
bool Matches(std::string_view module, const std::string& target, bool fold_case) {
  module = module.substr(0, kProcessNameMax);
  const std::string name = fold_case ? Upper(module) : std::string(module);
  if (name == target) return true;
  // Programs here carry no ".exe": "TESSAROVAL.EXE" also finds "TESSAROVAL".
  constexpr std::string_view kExe = ".EXE";
  return target.size() > kExe.size() && target.ends_with(kExe) &&
         std::string_view(target).substr(0, target.size() - kExe.size()) == name;
}

}  // namespace

int CountRunningProcesses(std::string_view name, int mode, const ProcessLister& lister) {
  if (name.empty() || name.size() > kProcessNameMax) return kProcessNameInvalid;
  const std::string target = Upper(name);

  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionEx(&version)) return kProcessVersionFailed;
  bool fold_case = true;
  if (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
    fold_case = false;
  } else if (version.dwPlatformId != VER_PLATFORM_WIN32_NT) {
    return kProcessPlatformUnknown;
  }

  std::vector<kt::process::ProcessEntry> processes;
  if (!lister || !lister(processes)) return kProcessListFailed;
  int count = 0;
  for (const auto& process : processes) {
    if (!Matches(process.name, target, fold_case)) continue;
    if (mode < 1) return 1;
    ++count;
  }
  return count > 1 ? 1 : 0;
}

}  // namespace kt::client

int CountRunningProcesses(const char* name, int mode) {
  return kt::client::CountRunningProcesses(name ? std::string_view(name) : std::string_view(), mode,
                                           &kt::process::ListProcesses);
}
