// The options dialog opened from a main window's bar: what it shows from
// the settings, how its boxes follow each other, and what OK and Cancel
// leave in the settings key.
#include <map>

#include "OptionsDlg.h"
#include "win32/controls.h"
#include "wrapper_fixture.h"

namespace {

using namespace tessaroval_addin;

// The per-user values the dialog writes on OK. Stored reads exactly these names.
constexpr const char* kValues[] = {"EnableTBEI", "EnableTBCTI", "EnableTBCLI", "EnableTBJI", "EnableTBTI",
                                   "EnableDL",   "EnableJLog",  "EnableDLZL",  "EnableZL",   "UsePopupMenus"};
constexpr char kCaption[] = "Tessaroval Options";
// Text of the message box shown when the toolbar type is switched.
constexpr char kRestart[] =
    "Please note: You must close and restart Microsoft Outlook in order for your changes to take affect.";

class OptionsDialogTest : public WrapperTest {
 protected:
  // The per-user values the dialog may write; -1 for a missing one.
  static std::map<std::string, long long> Stored() {
    // Every name gets an entry. The value is -1 when the key or the value is missing or
    // unreadable, so comparing two maps also catches values that were added or removed.
    std::map<std::string, long long> values;
    HKEY key = nullptr;
    const bool open = RegOpenKeyEx(HKEY_CURRENT_USER, QV_SETTINGS_KEY, 0, KEY_READ, &key) == ERROR_SUCCESS;
    for (const char* name : kValues) {
      DWORD data = 0;
      DWORD size = sizeof data;
      values[name] = open && RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&data),
                                             &size) == ERROR_SUCCESS
                         ? static_cast<long long>(data)
                         : -1;
    }
    if (open) RegCloseKey(key);
    return values;
  }
  // Opens the dialog from the first explorer's options button and runs
  // `inside` in it.
  void OpenOptions(std::function<void(HWND)> inside) {
    // The modal handler is registered before the click, because the click runs the dialog modally.
    // With popup menus the options item is entry 6 in the popup at position 2, otherwise button 6
    // on the bar. UnusedScript() being 0 confirms the handler ran.
    ui_.script().OnModal(kCaption, std::move(inside));
    Script(modGlobals::gUsePopupMenus == 1 ? "click 1 Tessaroval 2.6" : "click 1 Tessaroval 6");
    EXPECT_EQ(0u, ui_.script().UnusedScript());
  }
  // Each box prints as name=checked, with "/grey" when disabled and "/hidden" when invisible. A
  // final field shows whether the plug-in settings frame is visible.
  std::string Shown(HWND dialog) {
    std::string out;
    for (auto [id, name] :
         std::initializer_list<std::pair<int, const char*>>{{IDC_TB_EMAIL, "email"},
                                                            {IDC_TB_CONTACTS, "contacts"},
                                                            {IDC_TB_CALENDAR, "calendar"},
                                                            {IDC_TB_JOURNAL, "journal"},
                                                            {IDC_TB_TASKS, "tasks"},
                                                            {IDC_ENABLE_LOOKUP, "lookup"},
                                                            {IDC_ENABLE_JLOG, "jlog"},
                                                            {IDC_ENABLE_ZL, "zl"},
                                                            {IDC_ENABLE_LOOKUP_ZL, "lookupzl"},
                                                            {IDC_TB_TYPE_STANDARD, "standard"},
                                                            {IDC_TB_TYPE_COMPACT, "compact"}}) {
      out += std::string(name) + "=" + std::to_string(ui_.Checked(dialog, id)) +
             (ui_.IsEnabled(dialog, id) ? "" : "/grey") + (ui_.IsVisible(dialog, id) ? "" : "/hidden") + " ";
    }
    return out + "frame=" + (ui_.IsVisible(dialog, IDC_ZL_SETTINGS) ? "shown" : "hidden");
  }
};

TEST_F(OptionsDialogTest, ShowsTheSettingsAndStoresTheChoicesOnOK) {
  // The machine-wide ShowZL value makes the plug-in boxes visible. Among the user values, the
  // calendar and journal logging boxes start off and the plug-in box starts on.
  PutMachine("ShowZL", 1);
  PutUser("EnableTBCLI", 0);
  PutUser("EnableZL", 1);
  PutUser("EnableJLog", 0);
  StartAddin();
  OpenOptions([&](HWND dialog) {
    EXPECT_EQ(kCaption, ui_.Text(dialog));
    EXPECT_EQ(
        "email=1 contacts=1 calendar=0 journal=1 tasks=1 lookup=1 jlog=0 zl=1 lookupzl=0 standard=0 "
        "compact=1 "
        "frame=shown",
        Shown(dialog));
    EXPECT_EQ(kTypeMsgRestart, ui_.Text(dialog, IDC_TB_TYPE_MSG));
    // Each click flips one box: calendar 0→1, tasks 1→0, journal logging 0→1, plug-in lookup 0→1,
    // plug-in 1→0 and lookup 1→0. The expected map below reflects these flips.
    for (int id : {IDC_TB_CALENDAR, IDC_TB_TASKS, IDC_ENABLE_JLOG, IDC_ENABLE_LOOKUP_ZL, IDC_ENABLE_ZL,
                   IDC_ENABLE_LOOKUP})
      EXPECT_TRUE(ui_.Click(dialog, id)) << id;
    // Switching to the standard type shows the restart notice, which is answered with OK. The two
    // type buttons exclude each other, so compact becomes unchecked.
    ui_.script().ExpectBox("Tessaroval", kRestart, IDOK);
    EXPECT_TRUE(ui_.Click(dialog, IDC_TB_TYPE_STANDARD));
    EXPECT_EQ(0u, ui_.Checked(dialog, IDC_TB_TYPE_COMPACT));
    EXPECT_TRUE(ui_.Click(dialog, IDOK));
  });
  const std::map<std::string, long long> expected{
      {"EnableTBEI", 1}, {"EnableTBCTI", 1}, {"EnableTBCLI", 1}, {"EnableTBJI", 1}, {"EnableTBTI", 0},
      {"EnableDL", 0},   {"EnableJLog", 1},  {"EnableDLZL", 1},  {"EnableZL", 0},   {"UsePopupMenus", 0}};
  EXPECT_EQ(expected, Stored());
  EXPECT_EQ(0, modGlobals::gEnableDL);
  EXPECT_EQ(1, modGlobals::gStandardToolbar);

  // Opened again it shows what was stored; OK with the type unchanged gives no notice.
  OpenOptions([&](HWND dialog) {
    EXPECT_EQ(
        "email=1 contacts=1 calendar=1 journal=1 tasks=0 lookup=0 jlog=1 zl=0 lookupzl=1 standard=1 "
        "compact=0 "
        "frame=shown",
        Shown(dialog));
    EXPECT_TRUE(ui_.Click(dialog, IDOK));
  });
  EXPECT_EQ(expected, Stored());
  // Only the first OK, which changed the type, showed a box.
  EXPECT_EQ(1u, ui_.script().Boxes().size());
}

// Cancel keeps the stored values and the globals unchanged and shows no notice, even though the
// type button was clicked.
TEST_F(OptionsDialogTest, CancelStoresNothing) {
  StartAddin();
  const std::map<std::string, long long> before = Stored();
  OpenOptions([&](HWND dialog) {
    for (int id : {IDC_TB_EMAIL, IDC_TB_JOURNAL, IDC_ENABLE_LOOKUP, IDC_ENABLE_JLOG, IDC_TB_TYPE_STANDARD})
      EXPECT_TRUE(ui_.Click(dialog, id)) << id;
    EXPECT_TRUE(ui_.Click(dialog, IDCANCEL));
  });
  EXPECT_EQ(before, Stored());
  EXPECT_EQ(1, modGlobals::gEnableTBEI);
  EXPECT_TRUE(ui_.script().Boxes().empty());
}

// Without ShowZL the plug-in boxes are hidden and unchecked. OK clears the two globals but leaves
// the stored values at 1.
TEST_F(OptionsDialogTest, WithoutThePluginItsSettingsAreHiddenAndCleared) {
  PutUser("EnableZL", 1);
  PutUser("EnableDLZL", 1);
  StartAddin();
  modGlobals::gEnableZL = 1;
  OpenOptions([&](HWND dialog) {
    EXPECT_EQ(
        "email=1 contacts=1 calendar=1 journal=1 tasks=1 lookup=1 jlog=1 zl=0/hidden lookupzl=0/hidden "
        "standard=0 "
        "compact=1 frame=hidden",
        Shown(dialog));
    EXPECT_TRUE(ui_.Click(dialog, IDOK));
  });
  EXPECT_EQ(0, modGlobals::gEnableZL);
  EXPECT_EQ(0, modGlobals::gEnableDLZL);
  EXPECT_EQ(1, Stored()["EnableZL"]);
  EXPECT_EQ(1, Stored()["EnableDLZL"]);
}

// Version 9.0 has no popup menus, so the type buttons are greyed and the unavailable message
// shows. The plug-in boxes are greyed while email is unchecked, though they stay checked. Clicking
// a greyed box returns false, and toggling email enables and disables them again.
TEST_F(OptionsDialogTest, ThePluginBoxesFollowEmailAndOldOfficeGreysTheType) {
  PutMachine("ShowZL", 1);
  PutUser("EnableTBEI", 0);
  PutUser("EnableZL", 1);
  PutUser("EnableDLZL", 1);
  StartAddin();
  state_->version = "9.0.0.2711";  // no popup menus
  OpenOptions([&](HWND dialog) {
    EXPECT_EQ(
        "email=0 contacts=1 calendar=1 journal=1 tasks=1 lookup=1 jlog=1 zl=1/grey lookupzl=1/grey "
        "standard=1/grey compact=0/grey frame=shown",
        Shown(dialog));
    EXPECT_EQ(kTypeMsgUnavailable, ui_.Text(dialog, IDC_TB_TYPE_MSG));
    EXPECT_FALSE(ui_.Click(dialog, IDC_ENABLE_ZL));
    EXPECT_TRUE(ui_.Click(dialog, IDC_TB_EMAIL));
    EXPECT_TRUE(ui_.IsEnabled(dialog, IDC_ENABLE_ZL));
    EXPECT_TRUE(ui_.IsEnabled(dialog, IDC_ENABLE_LOOKUP_ZL));
    EXPECT_TRUE(ui_.Click(dialog, IDC_TB_EMAIL));
    EXPECT_FALSE(ui_.IsEnabled(dialog, IDC_ENABLE_ZL));
    EXPECT_TRUE(ui_.Click(dialog, IDCANCEL));
  });
}

}  // namespace
