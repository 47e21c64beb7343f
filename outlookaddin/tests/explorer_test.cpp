// The explorer wrapper: the selection decides between a lookup, the
// no-contact state and the several-contacts state; web views reset the bar;
// explorers and item windows closed in any order leave the lists exact and
// the bar's place saved only when the last window closes.
#include <algorithm>
#include <fstream>

#include "ToolbarLayout.h"
#include "com/invoke.h"
#include "outlook/dispids.h"
#include "wrapper_fixture.h"

namespace {

namespace bar = kt::office::bardispid;
using kt::com::Variant;
using tessaroval_addin::LayoutControl;

class ExplorerTest : public WrapperTest {
 protected:
  void SetUp() override {
    WrapperTest::SetUp();
    StartAddin();
    ASSERT_EQ(1, tessaroval_addin::gcolExplWrap().Count());
  }

  void SetWebView(bool on) {
    const std::int64_t inbox = state_->store().DefaultFolder(kt::outlookhost::FolderKind::kInbox)->row;
    ASSERT_TRUE(state_->store().SetWebView(inbox, on));
  }
  IDispatch* Window() { return tessaroval_addin::gcolExplWrap().Item(1)->Explorer(); }
  static void Put(IDispatch* control, DISPID dispid, const Variant& value) {
    ASSERT_EQ(S_OK, kt::com::Invoke(control, dispid, DISPATCH_PROPERTYPUT, nullptr, {value}));
  }
  static std::string Text(IDispatch* control, DISPID dispid) {
    Variant value;
    kt::com::Invoke(control, dispid, DISPATCH_PROPERTYGET, &value, {});
    return value.ToAnsi();
  }
  static std::string OnOff(IDispatch* control) {
    return Variant(Text(control, bar::kVisible)).ToBool() ? "on" : "off";
  }

  // Puts the bar into the state a lookup leaves for a contact found.
  void ShowContact() {
    ComPtr<IDispatch> p1 = LayoutControl(Window(), 1), p2 = LayoutControl(Window(), 2),
                      p3 = LayoutControl(Window(), 3), p4 = LayoutControl(Window(), 4);
    Put(p1.Get(), bar::kTag, Variant("E1"));
    Put(p2.Get(), bar::kCaption, Variant("Dial Jo"));
    Put(p2.Get(), bar::kVisible, Variant(true));
    Put(p3.Get(), bar::kCaption, Variant("Add Jo"));
    Put(p3.Get(), bar::kTag, Variant("E1"));
    Put(p3.Get(), bar::kDescriptionText, Variant("S1"));
    Put(p3.Get(), bar::kVisible, Variant(true));
    Put(p4.Get(), bar::kVisible, Variant(false));
    modGlobals::gLastEntryID = "L1";
  }
  // Positions 1 to 4 as the user and the click handlers see them.
  std::string BarState() {
    ComPtr<IDispatch> p1 = LayoutControl(Window(), 1), p2 = LayoutControl(Window(), 2),
                      p3 = LayoutControl(Window(), 3), p4 = LayoutControl(Window(), 4);
    return "1:" + Text(p1.Get(), bar::kTag) + " 2:" + Text(p2.Get(), bar::kCaption) + "," + OnOff(p2.Get()) +
           " 3:" + Text(p3.Get(), bar::kCaption) + ",tag=" + Text(p3.Get(), bar::kTag) + "," +
           Text(p3.Get(), bar::kDescriptionText) + "," + OnOff(p3.Get()) + " 4:" + OnOff(p4.Get()) +
           " last=" + modGlobals::gLastEntryID;
  }
};

constexpr char kNoContact[] = "1: 2:Dial Party,off 3:Add Party,tag=,S1,off 4:on last=";
constexpr char kSeveral[] = "1: 2:Dial Jo,off 3:Add Parties,tag=,S1,on 4:off last=L1";

TEST_F(ExplorerTest, TheSelectionChoosesTheLookupOrTheBarState) {
  const std::string c1 = Script("add-contact FullName=\"Jo Smith\"");
  const std::string c2 = Script("add-contact FullName=\"Al Jones\"");
  const std::string m1 = Script("add-mail Subject=Hi");
  const std::string m2 = Script("add-mail Subject=Again");
  const std::string journal = Script("add-item IPM.Activity Subject=Call");
  const std::string task = Script("add-item IPM.Task Subject=Do");
  const std::string meeting = Script("add-item IPM.Appointment Subject=Meet");
  const std::string list = Script("add-item IPM.DistList Subject=Team");
  struct Case {
    std::string selection;
    std::string lookup;  // empty: none
    const char* state;   // null: as the lookup leaves it (the lookup tests' concern)
  };
  const Case cases[] = {
      {c1, "LookupContactItem(explorer)", nullptr},
      {c1 + " " + c2, "", kSeveral},
      {m1, "LookupMailItem(explorer,links)", nullptr},
      {m1 + " " + m2, "", kNoContact},
      {journal, "LookupJournalItem(explorer)", nullptr},
      {task, "LookupTaskItem(explorer)", nullptr},
      {meeting, "LookupAppointmentItem(explorer)", nullptr},
      {journal + " " + task, "", kNoContact},
      {list, "", kNoContact},
      {list + " " + c1, "", kNoContact},
      {"", "", kNoContact},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selection);
    ShowContact();
    Script(c.selection.empty() ? "select-none" : "select " + c.selection);
    EXPECT_EQ(c.lookup.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.lookup},
              TakeLookups());
    if (c.state) {
      EXPECT_EQ(c.state, BarState());
    }
  }
}

TEST_F(ExplorerTest, WithoutLookupOrInAWebViewTheBarIsReset) {
  const std::string c1 = Script("add-contact FullName=\"Jo Smith\"");
  modGlobals::gEnableDL = 0;
  ShowContact();
  Script("select " + c1);
  EXPECT_EQ(kNoContact, BarState());
  modGlobals::gEnableDL = 1;

  // FolderSwitch and SelectionChange both reset the bar of a folder shown as a web page.
  ShowContact();
  SetWebView(true);
  Script("explorer folder Inbox");
  EXPECT_EQ(kNoContact, BarState());
  ShowContact();
  Script("select-none");
  EXPECT_EQ(kNoContact, BarState());
  SetWebView(false);
  EXPECT_TRUE(TakeLookups().empty());

  // A web view that cannot be read counts as one; a class that cannot be read counts as a contact.
  ShowContact();
  kt::com::FailNext(
      kt::com::Failure(kt::com::Call::PropertyGet, E_FAIL).Dispid(kt::outlook::dispid::kWebViewOn));
  Script("select " + c1);
  EXPECT_EQ(kNoContact, BarState());
  EXPECT_TRUE(TakeLookups().empty());
  const std::string list = Script("add-item IPM.DistList Subject=Team");
  kt::com::FailNext(
      kt::com::Failure(kt::com::Call::PropertyGet, E_FAIL).Dispid(kt::outlook::dispid::kMessageClass));
  Script("select " + list);
  EXPECT_EQ(std::vector<std::string>{"LookupContactItem(explorer)"}, TakeLookups());
}

// A per-user REG_DWORD of the settings key; -1 when it is missing.
long long UserValue(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, QV_SETTINGS_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
  DWORD data = 0;
  DWORD size = sizeof data;
  const LONG rc = RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? static_cast<long long>(data) : -1;
}

std::vector<std::string> Keys(bool explorers) {
  std::vector<std::string> keys;
  const long count =
      explorers ? tessaroval_addin::gcolExplWrap().Count() : tessaroval_addin::gcolInspWrap().Count();
  for (long i = 1; i <= count; ++i) {
    keys.push_back(std::to_string(explorers ? tessaroval_addin::gcolExplWrap().Item(i)->Key()
                                            : tessaroval_addin::gcolInspWrap().Item(i)->Key()));
  }
  return keys;
}

TEST_F(ExplorerTest, WindowsClosedInAnyOrderKeepTheListsAndSaveThePlaceLast) {
  const std::string c1 = Script("add-contact FullName=\"Jo Smith\"");
  const std::string m1 = Script("add-mail Subject=Hi");
  Script("explorer new");  // window 2, key 1
  Script("open " + c1);    // window 3, key 100
  Script("open " + m1);    // window 4, key 101
  EXPECT_EQ((std::vector<std::string>{"0", "1"}), Keys(true));
  EXPECT_EQ((std::vector<std::string>{"100", "101"}), Keys(false));
  const long long saved = UserValue("TBRowIdx");  // as the add-in's start left it
  Script("close-inspector 3");
  EXPECT_EQ(std::vector<std::string>{"101"}, Keys(false));
  Script("explorer close 1");
  EXPECT_EQ(std::vector<std::string>{"1"}, Keys(true));
  EXPECT_EQ(saved, UserValue("TBRowIdx"));
  // The last explorer closes while an item window stays open: nothing saved.
  Script("explorer close 2");
  EXPECT_TRUE(Keys(true).empty());
  EXPECT_EQ(saved, UserValue("TBRowIdx"));
  Script("close-inspector 4");
  EXPECT_TRUE(Keys(false).empty());
  EXPECT_EQ(saved, UserValue("TBRowIdx"));

  // Explorers alone: closing the last one saves the bar's place.
  Script("explorer new");  // window 5, key 2
  Script("explorer new");  // window 6, key 3
  EXPECT_EQ((std::vector<std::string>{"2", "3"}), Keys(true));
  Script("explorer close 6");
  EXPECT_EQ(saved, UserValue("TBRowIdx"));
  Script("explorer close 5");
  EXPECT_TRUE(Keys(true).empty());
  EXPECT_EQ(3, UserValue("TBRowIdx"));  // the row the bars were built in
  EXPECT_EQ(0, UserValue("TBLeft"));
}

TEST_F(ExplorerTest, UnderVersionNineTheLastWindowMayStillCountItself) {
  PutUser("EnableDebug", 1);
  modGlobals::GetDebugSetting();
  state_->version = "9.0.0.4527";
  Script("explorer close 1");
  EXPECT_TRUE(Keys(true).empty());
  std::ifstream in(install_ / "outl_log.txt");
  std::vector<std::string> texts;
  for (std::string line; std::getline(in, line);) {
    if (line.ends_with('\r')) line.pop_back();
    texts.push_back(line.substr(line.find("- ") + 2));
  }
  const auto close = std::find(texts.begin(), texts.end(), "**m_objExpl_Close()**");
  ASSERT_NE(texts.end(), close);
  EXPECT_EQ((std::vector<std::string>{"**m_objExpl_Close()**", "maxCnt=1", "**DeleteToolbar()**",
                                      "Called qvToolbar.Delete", "**End DeleteToolbar()**"}),
            std::vector<std::string>(close, close + 5));
  const auto counted = std::find(close, texts.end(), "Application.Explorers.Count=1");
  EXPECT_NE(texts.end(), std::find(counted, texts.end(), "Calling gBaseClass.UnInitHandler()"));
}

}  // namespace
