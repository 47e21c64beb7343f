// RegisterWindowMessage: one number per name for every process of the user.
//
// The names live in "<runtime>/ui/messages", one a line in the order they
// were first registered; a name's number is 0xC000 plus its line index. The
// file is read and extended under an exclusive flock.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/unique_fd.h"
#include "cross/process_slots.h"
#include "win32/messages.h"
#include "win32/roots.h"

namespace {

using kt::base::UniqueFd;

constexpr UINT kFirstRegistered = 0xC000;
constexpr std::size_t kMaxRegistered = 0x3FFF;
constexpr std::size_t kMaxNameLength = 255;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The line index of `name` in the shared file, appending it when missing;
// -1 when the file cannot be used.
long SharedIndex(const std::filesystem::path& folder, const std::string& name) {
  UniqueFd fd(open((folder / "messages").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd || flock(fd.get(), LOCK_EX) != 0) return -1;
  std::string content;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd.get(), buffer, sizeof buffer);
    if (n < 0) return -1;
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
    if (content.size() > kMaxRegistered * (kMaxNameLength + 1)) return -1;
  }
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) break;  // a line cut short by a crash is ignored
    names.push_back(Lower(content.substr(start, end - start)));
    start = end + 1;
  }
  const std::string key = Lower(name);
  auto it = std::find(names.begin(), names.end(), key);
  if (it != names.end()) return it - names.begin();
  if (names.size() >= kMaxRegistered) return -1;
  const std::string line = name + "\n";
  if (ftruncate(fd.get(), static_cast<off_t>(start)) != 0 ||
      pwrite(fd.get(), line.data(), line.size(), static_cast<off_t>(start)) !=
          static_cast<ssize_t>(line.size())) {
    return -1;
  }
  return static_cast<long>(names.size());
}

}  // namespace

UINT RegisterWindowMessageA(LPCSTR name) {
  if (!name || !*name || std::strlen(name) > kMaxNameLength || std::strpbrk(name, "\r\n")) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  static std::mutex mu;  // guards the two tables below
  static std::map<std::pair<std::string, std::string>, UINT> known;
  static std::vector<std::string> local;  // when no runtime folder can be used
  std::lock_guard<std::mutex> g(mu);
  const std::filesystem::path folder = kt::ui::detail::SlotFolder(kt::roots::RuntimeDir());
  const auto key = std::make_pair(folder.string(), Lower(name));
  if (auto it = known.find(key); it != known.end()) return it->second;
  long index = folder.empty() ? -1 : SharedIndex(folder, name);
  if (index < 0) {
    auto it = std::find(local.begin(), local.end(), key.second);
    if (it == local.end()) {
      if (local.size() >= kMaxRegistered) {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return 0;
      }
      it = local.insert(local.end(), key.second);
    }
    index = it - local.begin();
  }
  const UINT number = kFirstRegistered + static_cast<UINT>(index);
  known[key] = number;
  return number;
}
