#include "win32/roots.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "roots_detail.h"
#include "win32/files.h"

namespace kt::roots {
namespace fs = std::filesystem;

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

fs::path home() {
  std::string h = env("HOME");
  if (!h.empty()) return h;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

// Below TESSAROVAL_ROOT when it is set; empty otherwise.
fs::path under_root(const char* leaf) {
  std::string r = env("TESSAROVAL_ROOT");
  return r.empty() ? fs::path() : fs::path(r) / leaf;
}

// An XDG folder variable when it holds an absolute path, else the fallback.
fs::path xdg(const char* name, const fs::path& fallback) {
  std::string x = env(name);
  return x.empty() || x[0] != '/' ? fallback : fs::path(x);
}

// XDG_DESKTOP_DIR from the user's user-dirs.dirs, read as xdg-user-dir reads
// it: the last line `XDG_DESKTOP_DIR="<value>"` wins; a leading $HOME stands
// for the home folder and a value that is not absolute is relative to it.
// Empty when the file or the line is missing (or the file is no regular file
// of a sensible size).
fs::path desktop_from_user_dirs() {
  constexpr std::size_t kUserDirsMax = 1u << 20;
  std::string text;
  const fs::path file = xdg("XDG_CONFIG_HOME", home() / ".config") / "user-dirs.dirs";
  if (files::ReadDataFile(file.string(), kUserDirsMax, text) != files::DataFileState::kRegular) return {};
  const std::string_view key = "XDG_DESKTOP_DIR=\"";
  std::string found;
  for (std::string_view rest = text; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!line.starts_with(key)) continue;
    const size_t close = line.rfind('"');
    if (close < key.size()) continue;
    found.clear();
    for (size_t i = key.size(); i < close; ++i) {
      if (line[i] == '\\' && i + 1 < close) ++i;
      found += line[i];
    }
  }
  if (found.empty()) return {};
  if (found == "$HOME") return home();
  if (found.compare(0, 6, "$HOME/") == 0) return home() / found.substr(6);
  return found[0] == '/' ? fs::path(found) : home() / found;
}

// A folder this user owns, that nobody else may open, and that is no link.
bool is_private_dir(const fs::path& dir) {
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
    errno = EPERM;
    return false;
  }
  return true;
}

}  // namespace

bool EnsureDir(const fs::path& dir, unsigned mode) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return true;
  if (!dir.has_parent_path() || dir.parent_path() == dir) return false;
  if (!EnsureDir(dir.parent_path(), 0755 | mode)) return false;
  if (mkdir(dir.c_str(), mode) != 0 && errno != EEXIST) return false;
  return fs::is_directory(dir, ec);
}

fs::path MachineRoot() {
  if (fs::path p = under_root("machine"); !p.empty()) return p;
  return "/etc/tessaroval";
}

fs::path UserConfigRoot() {
  if (fs::path p = under_root("user"); !p.empty()) return p;
  return xdg("XDG_CONFIG_HOME", home() / ".config") / "tessaroval";
}

fs::path AppDataFolder() {
  if (fs::path p = under_root("appdata"); !p.empty()) return p;
  return xdg("XDG_DATA_HOME", home() / ".local" / "share");
}

fs::path DesktopFolder() {
  if (fs::path p = under_root("desktop"); !p.empty()) return p;
  if (fs::path p = desktop_from_user_dirs(); !p.empty()) return p;
  return xdg("XDG_DESKTOP_DIR", home() / "Desktop");
}

bool UnderOneRoot() { return !env("TESSAROVAL_ROOT").empty(); }

namespace detail {

fs::path PrivateFolder(const fs::path& dir) {
  if (dir.has_parent_path()) EnsureDir(dir.parent_path(), 0700);
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return is_private_dir(dir) ? dir : fs::path();
}

bool FitsRuntimeDir(const fs::path& dir) { return dir.native().size() <= kMaxRuntimeDirLength; }

fs::path ChooseRuntimeDir(const fs::path& usual, const fs::path& fallback) {
  // Once made, the fallback stays the folder: every program of the user
  // then agrees on it, whatever becomes of the usual one.
  const bool fallback_fits = FitsRuntimeDir(fallback);
  if (fallback_fits && is_private_dir(fallback)) return fallback;
  if (FitsRuntimeDir(usual)) {
    if (fs::path dir = PrivateFolder(usual); !dir.empty()) return dir;
  }
  if (!fallback_fits) {
    errno = ENAMETOOLONG;
    return {};
  }
  return PrivateFolder(fallback);
}

fs::path FallbackRuntimeDir(const fs::path& data, const std::string& host) {
  constexpr std::string_view kPrefix = "tessaroval-run-";
  fs::path whole = data / (std::string(kPrefix) + host);
  if (FitsRuntimeDir(whole)) return whole;
  // FNV-1a: the same mark on every run, different for hosts whose names
  // differ only after the cut.
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : host) hash = (hash ^ c) * 16777619u;
  std::string mark = "-";
  for (int shift = 28; shift >= 0; shift -= 4) mark += "0123456789abcdef"[(hash >> shift) & 0xFu];
  const std::size_t used = (data / kPrefix).native().size() + mark.size();
  const std::size_t room = used < kMaxRuntimeDirLength ? kMaxRuntimeDirLength - used : 0;
  return data / (std::string(kPrefix) + host.substr(0, room) + mark);
}

}  // namespace detail

namespace {

// The runtime folder when nothing else goes wrong.
fs::path UsualRuntimeDir() {
  const fs::path base = xdg("XDG_RUNTIME_DIR", {});
  return base.empty() ? fs::path("/tmp") / ("tessaroval-" + std::to_string(getuid())) : base / "tessaroval";
}

// This machine's name as a file name's part: sockets and locks belong to one
// machine, while the data folder may be shared by several.
std::string HostPart() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "host";
  std::string part;
  for (const char* c = name; *c && part.size() < 64; ++c) {
    const bool kept = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                      *c == '-' || *c == '.' || *c == '_';
    part += kept ? *c : '_';
  }
  return part;
}

fs::path FallbackRuntimeDir() { return detail::FallbackRuntimeDir(AppDataFolder(), HostPart()); }

}  // namespace

fs::path RuntimeDir() {
  if (fs::path dir = under_root("run"); !dir.empty()) {
    if (detail::FitsRuntimeDir(dir)) return detail::PrivateFolder(dir);
    errno = ENAMETOOLONG;
    return {};
  }
  return detail::ChooseRuntimeDir(UsualRuntimeDir(), FallbackRuntimeDir());
}

fs::path OverlongRuntimeDir() {
  if (fs::path dir = under_root("run"); !dir.empty()) return detail::FitsRuntimeDir(dir) ? fs::path() : dir;
  if (fs::path usual = UsualRuntimeDir(); !detail::FitsRuntimeDir(usual)) return usual;
  if (fs::path fallback = FallbackRuntimeDir();
      !detail::FitsRuntimeDir(fallback) && !RefusedRuntimeDir().empty())
    return fallback;
  return {};
}

fs::path RefusedRuntimeDir() {
  fs::path usual = under_root("run");
  if (usual.empty()) usual = UsualRuntimeDir();
  struct stat st {};
  if (lstat(usual.c_str(), &st) != 0 || is_private_dir(usual)) return {};
  return usual;
}

}  // namespace kt::roots
