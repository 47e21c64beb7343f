// The real add-in library installed as an installer would, with the Outlook
// host program as its peer: the library copied into the install folder as
// "tessaroval.dll", the machine-wide values it reads written (the client
// program named "client"), debug logging on, and the library registered
// (machine writes allowed for the time of it).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "com/classes.h"
#include "kt_registry_values.h"
#include "kt_test_root.h"
#include "outlook_program.h"
#include "qvshared/QvSettings.h"
#include "win32/registry.h"

namespace addin_test {

class InstalledAddinTest : public KtTestRoot {
 protected:
  void SetUp() override {
    KtTestRoot::SetUp();
    install_ = root_ / "install";
    std::filesystem::create_directories(install_);
    std::filesystem::copy_file(KT_ADDIN_PATH, install_ / "tessaroval.dll");
    kt_test::PutRegistryText(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, "InstallPath", install_.string());
    kt_test::PutRegistryText(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, "AppName", "Tessaroval");
    kt_test::PutRegistryText(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, "AppExecName", "client");
    kt_test::PutRegistryDword(HKEY_CURRENT_USER, QV_SETTINGS_KEY, "EnableDebug", 1);
    kt::registry::AllowMachineWrites(true);
    ASSERT_EQ(S_OK, kt::com::RegisterServerLibrary((install_ / "tessaroval.dll").string()));
    kt::registry::AllowMachineWrites(false);
  }

  // Runs a host command that must succeed.
  std::string Command(const std::string& line) {
    bool ok = false;
    std::string out = outlook_.Command(line, &ok);
    EXPECT_TRUE(ok) << line << " -> " << out;
    return out;
  }
  // The add-in's bars in window n.
  long Bars(int n) {
    const std::string dump = Command("dump-bars " + std::to_string(n));
    const std::regex bar("bar \"Tessaroval\"");
    return std::distance(std::sregex_iterator(dump.begin(), dump.end(), bar), std::sregex_iterator());
  }
  // How often the debug log holds the line `text`.
  long Logged(const std::string& text) {
    std::ifstream in(install_ / "outl_log.txt");
    long count = 0;
    for (std::string line; std::getline(in, line);) {
      if (line.ends_with('\r')) line.pop_back();
      count += line.ends_with("- " + text);
    }
    return count;
  }

  std::filesystem::path install_;
  OutlookProgram outlook_;
};

}  // namespace addin_test
