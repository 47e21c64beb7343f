// The combo box's dial history: order, duplicates, size limit, the registry,
// inline completion and the keys that edit the list.
#include "band_fixture.h"
#include "kt_accented_texts.h"
#include "kt_registry_values.h"
#include "qvshared/QvSettings.h"

namespace {

class ComboTest : public BandTest {
 protected:
  void SetUp() override {
    BandTest::SetUp();
    Site();
  }
  CBandComboBox& Combo_() { return Toolbar().ComboBox(); }
  // A key (down, then up) as the browser hands it to the band.
  void Key(UINT vk) {
    KeyMessage(WM_KEYDOWN, vk);
    KeyMessage(WM_KEYUP, vk);
  }
  void KeyMessage(UINT message, UINT vk) {
    MSG msg{Combo(), message, vk, 0, 0, {0, 0}};
    band_->TranslateAcceleratorIO(&msg);
  }
  // A character typed into the combo box: keys the band does not take reach it as the browser dispatches
  // them.
  void Char(char c) {
    MSG msg{Combo(), WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), 0, 0, {0, 0}};
    if (band_->TranslateAcceleratorIO(&msg) == S_FALSE) DispatchMessageA(&msg);
    ui_.RunUntilIdle();
  }
  std::string EditText() {
    char text[256] = {};
    GetWindowTextA(Combo(), text, sizeof text);
    return text;
  }
};

TEST_F(ComboTest, NewestFirstWithoutCopiesAndReplacingAnotherCase) {
  for (const char* text :
       {"555-123-4567", "5551234567", "1-800-FLOWERS", "555-123-4567", "1-800-flowers", "   "}) {
    Combo_().AddToHistory(text);
  }
  const std::vector<std::string> expected{"1-800-flowers", "555-123-4567", "5551234567"};
  EXPECT_EQ(expected, History());
  EXPECT_EQ(expected, StoredHistory());
  EXPECT_EQ("1-800-flowers", EditText());
  // A new toolbar reads the same list back.
  band_->SetSite(nullptr);
  band_.Reset();
  band_ = kt::com::Make<CZoralPluginObj>();
  Site();
  EXPECT_EQ(expected, History());
}

// Entries and settings beyond ASCII, in UTF-8 as the band writes them or in
// Windows-1252 as a program writing in the Western ANSI page left them: a new
// toolbar reads each back whole, in UTF-8.
TEST_F(ComboTest, AccentedEntriesAndSettingsAreReadBackWholeWhicheverPageWroteThem) {
  std::vector<std::string> expected;
  for (const kt_test::AccentedText& t : kt_test::AccentedTexts()) {
    Combo_().AddToHistory(t.utf8);
    expected.insert(expected.begin(), t.utf8);
  }
  EXPECT_EQ(expected, StoredHistory());
  const auto restart = [this] {
    band_->SetSite(nullptr);
    band_.Reset();
    band_ = kt::com::Make<CZoralPluginObj>();
    Site();
  };
  restart();
  EXPECT_EQ(expected, History());

  const DWORD one = 1;
  for (const kt_test::AccentedText& t : kt_test::AccentedTexts()) {
    if (t.cp1252.empty()) continue;
    SCOPED_TRACE(t.utf8);
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Tessaroval\\Zentrimax Plugin\\all\\History", 0,
                           KEY_ALL_ACCESS, &key));
    RegDeleteValue(key, t.utf8.c_str());
    RegSetValueEx(key, t.cp1252.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegCloseKey(key);
    kt_test::PutRegistryText(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, qv_settings::AppExecName.name, t.cp1252);
    EXPECT_EQ(t.utf8, ReadMachineSetting(qv_settings::AppExecName.name, 64));
  }
  restart();
  std::vector<std::string> read = History();
  std::sort(read.begin(), read.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, read);
}

TEST_F(ComboTest, TheSizeLimitTrimsOneEntryPerNewNumber) {
  MakePluginKey();
  Combo_().SetMaxHistoryCount(5);
  EXPECT_EQ(5u, ReadPluginDword(kMaxHistoryCountValue).value_or(0));
  for (int i = 0; i < 6; ++i) Combo_().AddToHistory("555-000-000" + std::to_string(i));
  EXPECT_EQ((std::vector<std::string>{"555-000-0005", "555-000-0004", "555-000-0003", "555-000-0002",
                                      "555-000-0001"}),
            History());
  // Lowered from 25 with 25 entries: each new number still removes only the last one.
  Combo_().SetMaxHistoryCount(25);
  for (int i = 10; i < 30; ++i) Combo_().AddToHistory("555-000-00" + std::to_string(i));
  ASSERT_EQ(25u, History().size());
  Combo_().SetMaxHistoryCount(5);
  Combo_().AddToHistory("555-999-9999");
  EXPECT_EQ(25u, History().size());
  EXPECT_EQ("555-999-9999", History().front());
}

TEST_F(ComboTest, TypingCompletesFromTheHistoryAndBackspaceDoesNot) {
  Combo_().AddToHistory("(212) 555-0100");
  Combo_().AddToHistory("555-123-4567");
  SetFocus(Combo());
  SetWindowTextA(Combo(), "");
  Char('5');
  Char('5');
  EXPECT_EQ("555-123-4567", EditText());
  EXPECT_EQ(MAKELRESULT(2, 12), SendMessageA(Combo(), CB_GETEDITSEL, 0, 0));
  // Backspace removes the completed part without completing again.
  KeyMessage(WM_KEYDOWN, VK_BACK);  // its character is posted and reaches the field
  ui_.RunUntilIdle();
  KeyMessage(WM_KEYUP, VK_BACK);
  EXPECT_EQ("55", EditText());
  // An opening bracket is taken as typed, without completion.
  SetWindowTextA(Combo(), "");
  Char('(');
  EXPECT_EQ("(", EditText());
}

TEST_F(ComboTest, DeleteOnAnOpenListRemovesTheEntryAndEscapeOnlyEmptiesTheField) {
  Combo_().AddToHistory("555-000-0001");
  Combo_().AddToHistory("555-000-0002");
  SetFocus(Combo());
  SendMessageA(Combo(), CB_SHOWDROPDOWN, TRUE, 0);
  SendMessageA(Combo(), WM_KEYDOWN, VK_DOWN, 0);  // highlights the second entry
  ui_.RunUntilIdle();
  Key(VK_DELETE);
  EXPECT_EQ((std::vector<std::string>{"555-000-0002"}), History());
  EXPECT_EQ(History(), StoredHistory());
  EXPECT_EQ("", EditText());
  SendMessageA(Combo(), CB_SHOWDROPDOWN, FALSE, 0);
  SetWindowTextA(Combo(), "555");
  Key(VK_ESCAPE);
  EXPECT_EQ("", EditText());
  EXPECT_EQ((std::vector<std::string>{"555-000-0002"}), History());
}

TEST_F(ComboTest, PickingAnEntryMovesItToTheTopWithoutDialling) {
  Combo_().AddToHistory("555-000-0001");
  Combo_().AddToHistory("555-000-0002");
  SendMessageA(Combo(), CB_SHOWDROPDOWN, TRUE, 0);
  SendMessageA(Combo(), CB_SETCURSEL, 1, 0);
  SendMessageA(Combo(), CB_SHOWDROPDOWN, FALSE, 0);  // the list closes on the pick
  ui_.RunUntilIdle();
  EXPECT_EQ((std::vector<std::string>{"555-000-0001", "555-000-0002"}), History());
  EXPECT_TRUE(ui_.script().Boxes().empty());
}

}  // namespace
