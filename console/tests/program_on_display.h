// The program tessaroval installed for a test on the display rig: a root of
// its own in the rig's folder, with the machine values that name the program
// (and any `more` machine values, as "\"Name\" = sz:\"value\"" lines) and a
// moderator's details, so that it starts logged out without a question.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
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

// Puts the parties `names` on the call list ("DialPad") of the program
// installed under `root`, each with a number of its own.
inline void WriteCallList(const std::filesystem::path& root, const std::vector<std::string>& names) {
  std::ofstream groups(root / "appdata" / "Tessaroval" / "grpitems.dat", std::ios::binary);
  int id = 0;
  for (const std::string& name : names) {
    ++id;
    groups << "ID=" << id << "\r\nCAT=DialPad\r\nNAME=" << name << "\r\nWORK1=555010000" << id
           << "\r\nWORK1EXT=\r\nWORK2=\r\nWORK2EXT=\r\nMOBILE=\r\nHOME=\r\nOTHER=\r\nOTHEREXT=\r\nDEF=1\r\n";
  }
}

// Logged out, the program offers the log-in dialog as it starts: Cancel it.
// True once its main window takes input again.
inline bool CancelTheStartLogIn(DisplayRig& rig) {
  constexpr int kCancel = 2;  // IDCANCEL
  const auto login = rig.WaitFor([](const DisplayState& s) {
    const ShownWindow* d = s.FindFrame("Log In");
    return d && s.FindControl(*d, kCancel);
  });
  if (!login || !rig.Click(*login->FindControl(*login->FindFrame("Log In"), kCancel))) return false;
  return rig
      .WaitFor([](const DisplayState& s) {
        const ShownWindow* m = s.FindFrame("Tessaroval Desktop 3.0");
        return m && m->enabled && !s.FindFrame("Log In");
      })
      .has_value();
}
