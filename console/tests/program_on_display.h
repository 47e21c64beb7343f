// The program tessaroval installed for a test on the display rig: a root of
// its own in the rig's folder, with the machine values that name the program
// (and any `more` machine values, as "\"Name\" = sz:\"value\"" lines) and a
// moderator's details, so that it starts logged out without a question;
// parties on its call list; the log-in dialog it offers at start cancelled.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "display_rig.h"

// The root to start the program under (TESSAROVAL_ROOT).
inline std::filesystem::path InstallForDisplay(const DisplayRig& rig, const std::string& more = "") {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(rig.folder()) / "client";
  fs::create_directories(root / "machine");
  const fs::path program = KT_PROGRAM_PATH;
  {
    std::ofstream reg(root / "machine" / "machine.reg");
    reg << "TESSAROVAL REGISTRY 1\n[SOFTWARE\\Tessaroval\\Tessaroval]\n"
        << "\"InstallPath\" = sz:\"" << program.parent_path().string() << "\"\n"
        << "\"AppExecName\" = sz:\"" << program.filename().string() << "\"\n"
        << more << "END\n";
  }
  const fs::path data = root / "appdata" / "Tessaroval";
  fs::create_directories(data);
  std::ofstream(data / "modinfo.cfg") << "NAME=Mo Derator\nCOMPANY=Example Inc\nWORK1=5550100000\nWORK1EXT=\n"
                                      << "WORK2=\nWORK2EXT=\nMOBILE=\nHOME=\nOTHER=\nOTHEREXT=\nDEF=1\n";
  return root;
}

// The call list ("DialPad") of the program installed at `root`: each party's
// DataId and name, with a number of its own.
inline void WriteCallList(const std::filesystem::path& root,
                          const std::vector<std::pair<int, std::string>>& parties) {
  std::ofstream groups(root / "appdata" / "Tessaroval" / "grpitems.dat", std::ios::binary);
  for (const auto& [id, name] : parties) {
    const std::string digits = std::to_string(id);
    groups << "ID=" << id << "\r\nCAT=DialPad\r\nNAME=" << name << "\r\nWORK1=555"
           << std::string(7 - std::min<std::size_t>(7, digits.size()), '0') << digits
           << "\r\nWORK1EXT=\r\nWORK2=\r\nWORK2EXT=\r\nMOBILE=\r\nHOME=\r\nOTHER=\r\nOTHEREXT=\r\nDEF=1\r\n";
  }
}

// The parties `names` on the call list, with DataIds 1, 2, ... in order.
inline void WriteCallList(const std::filesystem::path& root, const std::vector<std::string>& names) {
  std::vector<std::pair<int, std::string>> parties;
  for (const std::string& name : names) parties.emplace_back(static_cast<int>(parties.size()) + 1, name);
  WriteCallList(root, parties);
}

// Cancels the Log In dialog that the program, logged out, shows at its start;
// the display once the main window (`main_title`) takes input again, or
// nothing (with the reason in *why) when either did not happen.
inline std::optional<DisplayState> CancelLogIn(DisplayRig& rig, const std::string& main_title,
                                               std::string* why) {
  constexpr int kLogInCancel = 2;  // IDCANCEL
  auto login = rig.WaitFor([](const DisplayState& s) {
    const ShownWindow* d = s.FindFrame("Log In");
    return d && s.FindControl(*d, kLogInCancel);
  });
  if (!login || !rig.Click(*login->FindControl(*login->FindFrame("Log In"), kLogInCancel))) {
    *why = "the log-in dialog did not show";
    return std::nullopt;
  }
  auto main = rig.WaitFor([&](const DisplayState& s) {
    const ShownWindow* m = s.FindFrame(main_title);
    return !s.FindFrame("Log In") && m && m->enabled;
  });
  if (!main) *why = "the main window did not take its input back";
  return main;
}
