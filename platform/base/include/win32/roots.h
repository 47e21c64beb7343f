// Where the stand-ins keep machine settings, user settings, data and runtime files.
//
// Every root comes from here. With TESSAROVAL_ROOT set (tests, the demo) all of
// them live below it: machine/, user/, appdata/, desktop/, run/. Otherwise:
//   machine   /etc/tessaroval
//   user      $XDG_CONFIG_HOME/tessaroval (default ~/.config/tessaroval)
//   appdata   $XDG_DATA_HOME (default ~/.local/share): the roaming application-data folder
//   desktop   XDG_DESKTOP_DIR of $XDG_CONFIG_HOME/user-dirs.dirs (as xdg-user-dir
//             reads it), else $XDG_DESKTOP_DIR, else ~/Desktop
//   runtime   $XDG_RUNTIME_DIR/tessaroval, else /tmp/tessaroval-<uid>
#pragma once

#include <filesystem>
#include <string>

namespace kt::roots {

std::filesystem::path MachineRoot();
std::filesystem::path UserConfigRoot();
std::filesystem::path AppDataFolder();
std::filesystem::path DesktopFolder();

// True when TESSAROVAL_ROOT holds every root above: the desktop folder is then
// a folder of that root, not the user's desktop.
bool UnderOneRoot();

// The per-user runtime folder (locks, sockets, shared blocks), created on first
// use with mode 0700. It must be a real folder (not a symbolic link) owned by
// this user and closed to others; an empty path is returned (and errno set)
// when it cannot be made so.
std::filesystem::path RuntimeDir();

// Creates `dir` and its parents when missing; true when it exists afterwards.
bool EnsureDir(const std::filesystem::path& dir, unsigned mode = 0700);

}  // namespace kt::roots
