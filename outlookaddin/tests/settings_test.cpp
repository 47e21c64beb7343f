// The add-in's settings: the registry encoding, seeding from the machine-wide
// values, the range rules, popup support by Outlook's version, the toolbar
// position, the restart notice and Outlook's AfterMove preference.
#include <gtest/gtest.h>

#include "addin_fixture.h"
#include "com/failure.h"
#include "kt_accented_texts.h"

namespace {

using namespace modGlobals;

TEST(SettingEncoding, DecimalDigitsAreStoredAsHexadecimalDigits) {
  const struct {
    std::int16_t value;
    std::uint32_t stored;
  } cases[] = {{0, 0}, {1, 1}, {12, 0x12}, {250, 0x250}, {32767, 0x32767}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.stored, EncodeSetting(c.value)) << c.value;
    std::int16_t back = -7;
    EXPECT_TRUE(DecodeSetting(c.stored, &back)) << c.value;
    EXPECT_EQ(c.value, back);
  }
  // No form for a negative number: stored as 0.
  EXPECT_EQ(0u, EncodeSetting(-40));
  // A letter, or more than 32767: the variable keeps what it held.
  for (std::uint32_t stored : {0x0Au, 0x1Fu, 0x32768u, 0xFFFFFFFFu}) {
    std::int16_t kept = 9;
    EXPECT_FALSE(DecodeSetting(stored, &kept)) << std::hex << stored;
    EXPECT_EQ(9, kept);
  }
}

class SettingsTest : public AddinTest {};

TEST_F(SettingsTest, MissingUserValuesAreSeededFromTheMachineOrTheDefault) {
  PutMachine("EnableTBEI", 0);
  GetPluginSettings();
  GetOptions();
  EXPECT_EQ(0, gEnableTBEI);
  EXPECT_EQ(0, UserValue("EnableTBEI"));
  for (const char* name : {"EnableTBCTI", "EnableTBCLI", "EnableTBJI", "EnableTBTI", "EnableDL", "EnableJLog",
                           "UsePopupMenus"}) {
    EXPECT_EQ(1, UserValue(name)) << name;
  }
  EXPECT_EQ(1, gUsePopupMenus);
  EXPECT_EQ(0, gStandardToolbar);
  // Without the browser plug-in EnableDLZL and EnableZL are left alone.
  EXPECT_EQ(-1, UserValue("EnableDLZL"));
  EXPECT_EQ(-1, UserValue("EnableZL"));

  // The user's own value wins over the machine's from then on.
  PutMachine("EnableTBEI", 1);
  PutUser("EnableTBEI", 0);
  GetOptions();
  EXPECT_EQ(0, gEnableTBEI);
}

TEST_F(SettingsTest, OutOfRangeValuesFollowEachValuesRule) {
  PutUser("EnableJLog", 5);
  PutUser("EnableTBEI", 5);
  PutUser("UsePopupMenus", 7);
  PutUser("EnableTBCTI", 0x0A);  // cannot be decoded: the default stays
  GetOptions();
  EXPECT_EQ(0, gEnableJLog);
  EXPECT_EQ(1, gEnableTBEI);
  EXPECT_EQ(1, gUsePopupMenus);
  EXPECT_EQ(1, gEnableTBCTI);
  EXPECT_EQ(5, UserValue("EnableJLog")) << "a read never rewrites a stored value";
}

TEST_F(SettingsTest, PopupSupportFollowsTheOutlookVersion) {
  const struct {
    const char* version;
    bool supported;
  } cases[] = {{"9.0.0.4526", false},
               {"9.0.0.4527", true},
               {"9.0.0.6627", true},
               {"9.0.0.45.7", false},
               {"9.0.0.beta", false},
               {"9", false},
               {"10.0.2627", true},
               {"11.0.6568", true},
               // a build is digits: no exponent, sign, infinity (or a number that does not fit)
               {"9.0.5e+3", false},
               {"9.0.1e99", false},
               {"9.0.-inf", false},
               {"9.0.4527.", false},
               {"9.0.4527", true},
               {nullptr, false}};  // the version cannot be read: no build number
  for (const auto& c : cases) {
    TearDown();
    RenewRoot();
    SetUp();
    const std::string name = c.version ? c.version : "(unreadable)";
    if (c.version) {
      app->version = c.version;
    } else {
      kt::com::FailNext(kt::com::Failure(kt::com::Call::PropertyGet, E_FAIL)
                            .Dispid(fake_outlook::dispid::kVersion)
                            .Times(kt::com::Failure::kForever));
    }
    PutUser("UsePopupMenus", 1);
    GetOptions();
    kt::com::ClearFailures();
    EXPECT_EQ(c.supported, gPopupMenusSupported) << name;
    EXPECT_EQ(c.supported ? 1 : 0, gUsePopupMenus) << name;
    EXPECT_EQ(c.supported ? 0 : 1, gStandardToolbar) << name;
  }
}

// A user's value of another type (a text, say) reads as missing: the
// machine's value or the default applies, and the stored value stays as it
// is (the client reads some of these values too).
TEST_F(SettingsTest, AUserValueOfAnotherTypeReadsAsMissingAndStays) {
  PutMachine("ShowZL", 1);
  PutMachine("EnableTBEI", 0);
  const std::string text = "1";
  for (const char* name : {"EnableJLog", "EnableTBEI", "EnableDebug", "EnableZL", "TBRowIdx", "TBLeft"}) {
    kt_test::PutRegistryValue(HKEY_CURRENT_USER, QV_SETTINGS_KEY, name, REG_SZ, text.c_str(), 2);
  }
  gEnableJLog = gEnableTBEI = gEnableDebug = gEnableZL = gTBLeft = 7;
  GetDebugSetting();
  GetPluginSettings();
  GetOptions();
  GetToolbarPosition();
  EXPECT_EQ(1, gEnableJLog);
  EXPECT_EQ(0, gEnableTBEI) << "the machine's value";
  EXPECT_EQ(0, gEnableDebug);
  EXPECT_EQ(0, gEnableZL);
  EXPECT_EQ(-1, gTBRowIdx);
  EXPECT_EQ(0, gTBLeft);
  for (const char* name : {"EnableJLog", "EnableTBEI", "EnableDebug", "EnableZL", "TBRowIdx", "TBLeft"}) {
    EXPECT_EQ(text, kt_test::RegistryText(HKEY_CURRENT_USER, QV_SETTINGS_KEY, name).value_or("(gone)"))
        << name;
  }
  // A missing one is still seeded.
  EXPECT_EQ(1, UserValue("EnableTBCTI"));
}

TEST_F(SettingsTest, BrowserPluginSettingsOnlyWhileThePluginIsInstalled) {
  PutMachine("EnableZL", 1);
  PutMachine("EnableDLZL", 1);
  gEnableZL = 1;
  GetPluginSettings();  // no ShowZL
  GetOptions();
  SavePluginSetting();
  SaveOptions();
  EXPECT_EQ(0, gShowZL);
  EXPECT_EQ(0, gEnableZL);
  EXPECT_EQ(0, gEnableDLZL);
  EXPECT_EQ(-1, UserValue("EnableZL"));
  EXPECT_EQ(-1, UserValue("EnableDLZL"));

  PutMachine("ShowZL", 1);
  GetPluginSettings();
  GetOptions();
  EXPECT_EQ(1, gShowZL);
  EXPECT_EQ(1, gEnableZL);
  EXPECT_EQ(1, gEnableDLZL);
  EXPECT_EQ(1, UserValue("EnableZL"));
  EXPECT_EQ(1, UserValue("EnableDLZL"));
  gEnableZL = 0;
  gEnableDLZL = 0;
  SavePluginSetting();
  SaveOptions();
  EXPECT_EQ(0, UserValue("EnableZL"));
  EXPECT_EQ(0, UserValue("EnableDLZL"));

  PutMachine("ShowZL", 5);
  GetPluginSettings();
  EXPECT_EQ(0, gShowZL);
}

TEST_F(SettingsTest, ToolbarPositionRoundTrip) {
  GetToolbarPosition();
  EXPECT_EQ(-1, gTBRowIdx);
  EXPECT_EQ(0, UserValue("TBRowIdx")) << "no saved row is stored as 0";

  PutUser("TBLeft", 0x0A);
  GetToolbarPosition();
  EXPECT_EQ(0, gTBLeft);
  PutUser("TBLeft", 0x250);
  PutUser("TBRowIdx", 3);
  GetToolbarPosition();
  EXPECT_EQ(250, gTBLeft);
  EXPECT_EQ(3, gTBRowIdx);

  gTBRowIdx = -1;
  gTBLeft = 250;
  SaveToolbarPosition();
  EXPECT_EQ(0, gTBRowIdx);
  EXPECT_EQ(0, UserValue("TBRowIdx"));
  EXPECT_EQ(0x250, UserValue("TBLeft"));
  GetToolbarPosition();
  EXPECT_EQ(-1, gTBRowIdx);
  EXPECT_EQ(250, gTBLeft);
}

TEST_F(SettingsTest, MachineRowSeedsTheUsersAndSavingNeedsTheUsersKey) {
  PutMachine("TBRowIdx", 4);
  GetToolbarPosition();
  EXPECT_EQ(4, gTBRowIdx);
  EXPECT_EQ(4, UserValue("TBRowIdx"));

  TearDown();
  RenewRoot();
  SetUp();
  gTBRowIdx = 5;
  gTBLeft = 60;
  gEnableTBEI = 0;
  SaveToolbarPosition();
  SaveOptions();
  EXPECT_EQ(-1, gTBRowIdx);
  EXPECT_EQ(0, gTBLeft);
  EXPECT_EQ(-1, UserValue("TBLeft")) << "saving creates no key";
  EXPECT_EQ(-1, UserValue("EnableTBEI"));
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(SettingsTest, ChangingTheToolbarTypeTellsTheUserToRestartOutlookOnce) {
  const std::string notice =
      "Please note: You must close and restart Microsoft Outlook in order for your changes to take affect.";
  GetOptions();  // the popup toolbar is stored
  ASSERT_EQ(1, gUsePopupMenus);
  gStandardToolbar = 1;  // the user picks the flat one
  boxes.ExpectBox("Tessaroval", notice, IDOK);
  SaveOptions();
  EXPECT_EQ(0, UserValue("UsePopupMenus"));
  EXPECT_EQ(1, gUsePopupMenus) << "the open windows keep their type until Outlook restarts";
  ASSERT_EQ(1u, boxes.Boxes().size());
  EXPECT_EQ(static_cast<UINT>(MB_OK), boxes.Boxes()[0].type);

  GetOptions();  // the dialog opens again
  EXPECT_EQ(0, gUsePopupMenus);
  EXPECT_EQ(1, gStandardToolbar);
  SaveOptions();
  EXPECT_EQ(1u, boxes.Boxes().size()) << "the same choice again: no notice";
}

TEST_F(SettingsTest, MachineTextsFitTheirBuffersOrReadEmpty) {
  GetInstallPath();
  EXPECT_EQ("", gInstallPath);
  PutMachineText("InstallPath", std::string(255, 'p'));
  PutMachineText("AppName", std::string(63, 'n'));
  PutMachineText("AppExecName", std::string(64, 'x'));
  gMailUnsent = true;
  GetInstallPath();
  GetAppName();
  GetAppExecName();
  EXPECT_EQ(std::string(255, 'p'), gInstallPath);
  EXPECT_EQ(std::string(63, 'n'), gAppName);
  EXPECT_EQ("", gAppExecName) << "a text longer than its buffer reads as missing";
  EXPECT_FALSE(gMailUnsent);
  PutMachineText("InstallPath", std::string(256, 'p'));
  GetInstallPath();
  EXPECT_EQ("", gInstallPath);
  // Stored without a NUL (the registry hands the bytes back as they are): a
  // text that fills its buffer is too long as well, not cut.
  const std::string full(256, 'q');
  kt_test::PutRegistryValue(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, "InstallPath", REG_SZ, full.data(), 256);
  kt_test::PutRegistryValue(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, "AppName", REG_SZ, full.data(), 63);
  GetInstallPath();
  GetAppName();
  EXPECT_EQ("", gInstallPath);
  EXPECT_EQ(std::string(63, 'q'), gAppName);
}

// The machine's texts beyond ASCII, in UTF-8 or left in Windows-1252 by an
// installer writing in the Western ANSI page: read whole, in UTF-8.
TEST_F(SettingsTest, AccentedMachineTextsAreReadWholeWhicheverPageWroteThem) {
  for (const kt_test::AccentedText& t : kt_test::AccentedTexts()) {
    for (const std::string* stored : {&t.utf8, &t.cp1252}) {
      if (stored->empty()) continue;
      SCOPED_TRACE(*stored);
      PutMachineText("InstallPath", "/opt/" + *stored);
      PutMachineText("AppName", *stored);
      GetInstallPath();
      GetAppName();
      EXPECT_EQ("/opt/" + t.utf8, gInstallPath);
      EXPECT_EQ(t.utf8, gAppName);
    }
  }
}

TEST_F(SettingsTest, AfterMoveIsRepairedOnlyWhenMissingOrTwo) {
  const struct {
    const char* version;
    const char* key;   // Outlook's preferences key for it; null: none
    long long stored;  // -1: no value
    std::int16_t after;
    long long left;
  } cases[] = {
      {"10.0.2627", "SOFTWARE\\Microsoft\\Office\\10.0\\Outlook\\Preferences\\", -1, 1, 1},
      {"10.0.2627", "SOFTWARE\\Microsoft\\Office\\10.0\\Outlook\\Preferences\\", 0, 0, 0},
      {"9.0.0.4527", "SOFTWARE\\Microsoft\\Office\\9.0\\Outlook\\Preferences\\", 2, 1, 1},
      {"11.0.6568", "SOFTWARE\\Microsoft\\Office\\11.0\\Outlook\\Preferences\\", 3, 3, 3},
      {"12.0.4518", "SOFTWARE\\Microsoft\\Office\\12.0\\Outlook\\Preferences\\", -1, 1, -1},
  };
  for (const auto& c : cases) {
    TearDown();
    RenewRoot();
    SetUp();
    app->version = c.version;
    kt_test::PutRegistryText(HKEY_CURRENT_USER, c.key, "Other", "x");
    if (c.stored >= 0)
      kt_test::PutRegistryDword(HKEY_CURRENT_USER, c.key, "AfterMove", static_cast<DWORD>(c.stored));
    GetAfterMoveSetting();
    EXPECT_EQ(c.after, gAfterMove) << c.version << " " << c.stored;
    EXPECT_EQ(c.left, UserValue("AfterMove", c.key)) << c.version << " " << c.stored;
  }
  // No preferences key at all: nothing is created.
  app->version = "11.0.6568";
  GetAfterMoveSetting();
  EXPECT_EQ(1, gAfterMove);
  EXPECT_EQ(-1, UserValue("AfterMove", "SOFTWARE\\Microsoft\\Office\\11.0\\Outlook\\Preferences\\"));
}

}  // namespace
