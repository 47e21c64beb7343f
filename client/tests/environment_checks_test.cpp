/*
 * Tests the Outlook install check and the passcode scrambling against a test root whose machine
 * registry hive is the file machine.reg. The fixture allows machine registry writes for each test
 * and turns them off again before the base teardown. MakeKey creates an Outlook InstallRoot key
 * for a given Office version, with or without a Path value. The passcode test checks a round trip
 * and that rejected input leaves the output string as it was.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "client/OutlookCheck.h"
#include "client/Passcode.h"
#include "kt_test_root.h"
#include "win32/registry.h"
#include "win32/roots.h"

namespace {

using namespace kt::client;

class EnvironmentChecks : public KtTestRoot {
 protected:
  void SetUp() override {
    KtTestRoot::SetUp();
    // Needed so MakeKey can create keys under HKEY_LOCAL_MACHINE.
    kt::registry::AllowMachineWrites(true);
  }
  void TearDown() override {
    kt::registry::AllowMachineWrites(false);
    KtTestRoot::TearDown();
  }
  static void MakeKey(const char* version, bool with_path) {
    const std::string key = std::string("SOFTWARE\\Microsoft\\Office\\") + version + "\\Outlook\\InstallRoot";
    HKEY hkey = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                            nullptr, &hkey, nullptr));
    if (with_path) {
      const char path[] = "C:\\Office\\";
      ASSERT_EQ(ERROR_SUCCESS,
                RegSetValueEx(hkey, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), sizeof path));
    }
    RegCloseKey(hkey);
  }
};

TEST_F(EnvironmentChecks, OutlookInstallRoots) {
  EXPECT_FALSE(IsOutlookInstalled());
  // A key with no Path value is not taken as an installation, while the 9.0 key with a Path is.
  MakeKey("10.0", false);
  EXPECT_FALSE(IsOutlookInstalled());
  MakeKey("9.0", true);
  EXPECT_TRUE(IsOutlookInstalled());
}

TEST_F(EnvironmentChecks, Outlook10WithPath) {
  MakeKey("10.0", true);
  EXPECT_TRUE(IsOutlookInstalled());
}

// A key that is there but cannot be read (here: a damaged machine hive) is
// taken as an installation rather than as its absence.
TEST_F(EnvironmentChecks, UnreadableInstallRootCountsAsInstalled) {
  MakeKey("10.0", false);
  const std::filesystem::path hive = kt::roots::MachineRoot() / "machine.reg";
  ASSERT_TRUE(std::filesystem::exists(hive));
  // Overwriting the hive makes the open below fail with an error other than not-found.
  std::ofstream(hive, std::ios::trunc) << "[SOFTWARE\\Microsoft\n\x01 not a hive\n";
  HKEY hkey = nullptr;
  const LONG opened = RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &hkey);
  ASSERT_NE(ERROR_SUCCESS, opened);
  ASSERT_NE(ERROR_FILE_NOT_FOUND, opened);
  EXPECT_TRUE(IsOutlookInstalled());
}

TEST_F(EnvironmentChecks, PasscodeRoundTripAndRefusals) {
  // Long enough that the stored hex text never holds it by chance (a short
  // run of digits turns up in random hex now and then).
  const std::string clear = "4711093825";
  std::string stored;
  ASSERT_TRUE(ScramblePasscode(clear, stored));
  EXPECT_EQ(std::string::npos, stored.find(clear));
  EXPECT_EQ(std::string::npos, stored.find_first_not_of("0123456789abcdef"));
  std::string passcode;
  ASSERT_TRUE(UnscramblePasscode(stored, passcode));
  EXPECT_EQ(clear, passcode);

  passcode = "kept";
  std::string tampered = stored;
  // Changing one hex digit keeps the text valid hex, so the refusal cannot come from the format
  // alone.
  tampered.back() = tampered.back() == '0' ? '1' : '0';
  // Each bad input, including empty text, must be refused without touching passcode.
  for (const std::string& bad : {tampered, clear, std::string("zz"), std::string()}) {
    EXPECT_FALSE(UnscramblePasscode(bad, passcode)) << bad;
    EXPECT_EQ("kept", passcode);
  }
}

}  // namespace
