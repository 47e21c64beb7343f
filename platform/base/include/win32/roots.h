// Where the stand-ins keep machine settings, user settings, data and runtime files.
//
// Every root comes from here. With TESSAROVAL_ROOT set (tests, the demo) all of
// them live below it: machine/, user/, appdata/, desktop/, run/. Otherwise:
//   machine   /etc/tessaroval
//   user      $XDG_CONFIG_HOME/tessaroval (default ~/.config/tessaroval)
//   appdata   $XDG_DATA_HOME (default ~/.local/share): the roaming application-data folder
//   desktop   XDG_DESKTOP_DIR of $XDG_CONFIG_HOME/user-dirs.dirs (as xdg-user-dir
//             reads it), else $XDG_DESKTOP_DIR, else ~/Desktop
//   runtime   $XDG_RUNTIME_DIR/tessaroval, else /tmp/tessaroval-<uid>; when that
//             folder is not this user's own (another user made it first), is
//             open to others or is too long (below): <appdata>/tessaroval-run-<host>
//             instead (the host name cut, and marked by a hash of it, to fit)
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace kt::roots {

// The longest path the runtime folder may have: the window system's sockets
// below it ("/ui/<slot>.sock", slots up to 4095: 13 bytes more) must fit a
// Unix socket's address (107 bytes and the ending zero).
inline constexpr std::size_t kMaxRuntimeDirLength = 94;

std::filesystem::path MachineRoot();
std::filesystem::path UserConfigRoot();
std::filesystem::path AppDataFolder();
std::filesystem::path DesktopFolder();

// True when TESSAROVAL_ROOT holds every root above: the desktop folder is then
// a folder of that root, not the user's desktop.
bool UnderOneRoot();

// The per-user runtime folder (locks, sockets, shared blocks), created on first
// use with mode 0700. It must be a real folder (not a symbolic link) owned by
// this user and closed to others. When the usual folder is not (a folder in
// the shared /tmp that another user made first, say), the private fallback
// below the data folder takes its place, and keeps it once it exists, so that
// every program of the user agrees on one folder. A folder whose path is
// longer than kMaxRuntimeDirLength is never used. Below TESSAROVAL_ROOT there
// is no fallback. An empty path is returned (and errno set, ENAMETOOLONG when
// the folders are too long) when no folder can be made so.
std::filesystem::path RuntimeDir();

// The usual runtime folder when it exists and RuntimeDir() refuses it (not
// this user's own, a link, or open to others); empty otherwise. For the
// client's log and message.
std::filesystem::path RefusedRuntimeDir();

// The runtime folder RuntimeDir() passes over for its length (longer than
// kMaxRuntimeDirLength): the usual one, else the fallback where the usual
// one is refused; empty when none is. For the client's log and message.
std::filesystem::path OverlongRuntimeDir();

// Creates `dir` and its parents when missing; true when it exists afterwards.
bool EnsureDir(const std::filesystem::path& dir, unsigned mode = 0700);

}  // namespace kt::roots
