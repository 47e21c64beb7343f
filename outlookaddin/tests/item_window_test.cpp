// The item-window wrapper: the mail's events (the unsent test, saving after
// the lookup, Read once, Reply, the AfterMove cases, the link clean-up on
// Write) and the close handling of every kind of item.
#include <fstream>

#include "ToolbarLayout.h"
#include "com/invoke.h"
#include "outlook/dispids.h"
#include "wrapper_fixture.h"

namespace {

namespace d = kt::outlook::dispid;
using kt::com::Variant;
using tessaroval_addin::InspWrap;

class InspectorTest : public WrapperTest {
 protected:
  void SetUp() override {
    WrapperTest::SetUp();
    StartAddin();
  }

  std::shared_ptr<InspWrap> Wrapper() {
    const long count = tessaroval_addin::gcolInspWrap().Count();
    return count ? tessaroval_addin::gcolInspWrap().Item(count) : nullptr;
  }
  // The item the newest wrapper's window shows.
  ComPtr<IDispatch> CurrentItem() {
    Variant item;
    kt::com::Invoke(Wrapper()->m_objInsp(), d::kCurrentItem, DISPATCH_PROPERTYGET, &item, {});
    return item.ToDispatch();
  }
  void Change(IDispatch* item, const std::string& subject) {
    ASSERT_EQ(S_OK, kt::com::Invoke(item, d::kSubject, DISPATCH_PROPERTYPUT, nullptr, {Variant(subject)}));
  }
  static bool Saved(IDispatch* item) {
    Variant saved;
    kt::com::Invoke(item, d::kSaved, DISPATCH_PROPERTYGET, &saved, {});
    return saved.ToBool();
  }
  static void SetAfterMove(DWORD value) {
    kt_test::PutRegistryDword(HKEY_CURRENT_USER, "Software\\Microsoft\\Office\\11.0\\Outlook\\Preferences",
                              "AfterMove", value);
  }
  bool WindowOpen(int n) {
    return Script("dump").find("inspector " + std::to_string(n) + " ") != std::string::npos;
  }
};

TEST_F(InspectorTest, UnsentMailsAreMarkedBeforeTheLookup) {
  struct Case {
    std::string open;
    bool unsent;
  };
  const Case cases[] = {
      {"open " + Script("add-mail folder=Drafts Subject=Draft"), true},
      {"open " + Script("add-mail folder=Outbox Subject=Waiting"), true},
      {"new-mail Subject=New", true},
      {"open " + Script("add-mail Subject=Received"), false},
  };
  bool unsentAtLookup = false;
  tessaroval_addin::SetLookupObserver([&](const std::string& name, IDispatch*, bool, bool links) {
    unsentAtLookup = modGlobals::gMailUnsent;
    lookups_.push_back(name + (links ? "(links)" : ""));
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.open);
    modGlobals::gMailUnsent = false;
    Script(c.open);
    EXPECT_EQ(c.unsent, unsentAtLookup);
    EXPECT_EQ(std::vector<std::string>{"LookupMailItem(links)"}, TakeLookups());
    EXPECT_TRUE(Wrapper()->linksStripped());
    EXPECT_TRUE(Wrapper()->item_loaded());
    EXPECT_EQ(kt::outlook::kClassMail, Wrapper()->inspType());
  }
  // A parent folder that cannot be read counts the mail as unsent.
  modGlobals::gMailUnsent = false;
  kt::com::FailNext(kt::com::Failure(kt::com::Call::PropertyGet, E_FAIL).Dispid(d::kParent));
  Script("open " + Script("add-mail Subject=Other"));
  EXPECT_TRUE(unsentAtLookup);
}

TEST_F(InspectorTest, AMailChangedByTheLookupIsSavedByOpenOnlyWithLinksOnAndAlwaysByRead) {
  const std::string mail = Script("add-mail Subject=Hi");
  // The lookup changes the mail, as inserting dial links does.
  tessaroval_addin::SetLookupObserver(
      [&](const std::string&, IDispatch*, bool, bool) { Change(CurrentItem().Get(), "Hi, changed"); });
  modGlobals::gEnableZL = 1;
  Script("open " + mail);  // window 2
  EXPECT_TRUE(Saved(CurrentItem().Get()));
  Script("close-inspector 2");

  modGlobals::gEnableZL = 0;
  Script("open " + mail);  // window 3
  ComPtr<IDispatch> item = CurrentItem();
  EXPECT_FALSE(Saved(item.Get()));
  // The same wrapper bound to the mail again: its Read runs the lookup and saves.
  Wrapper()->SetMailItem(item.Get());
  EXPECT_FALSE(Wrapper()->item_loaded());
  EXPECT_FALSE(Wrapper()->linksStripped());
  Script("read 3");
  EXPECT_TRUE(Wrapper()->item_loaded());
  EXPECT_TRUE(Saved(item.Get()));
}

TEST_F(InspectorTest, ReadRunsOnceAndFollowsTheVersion) {
  const std::string mail = Script("add-mail Subject=Hi");
  Script("open " + mail);  // window 2: Open ran the lookup
  TakeLookups();
  Script("read 2");
  EXPECT_TRUE(TakeLookups().empty());

  struct Case {
    const char* version;
    bool stripped;
    const char* lookup;
  };
  const Case cases[] = {{"11.0.6568", true, "LookupMailItem(inspector,links)"},
                        {"9.0.0.4527", false, "LookupMailItem(inspector)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    state_->version = c.version;
    Wrapper()->SetMailItem(CurrentItem().Get());
    Script("read 2");
    Script("read 2");
    EXPECT_EQ(std::vector<std::string>{c.lookup}, TakeLookups());
    EXPECT_EQ(c.stripped, Wrapper()->linksStripped());
  }
  // A version that cannot be read: the strip runs and the lookup goes without links.
  state_->version = "11.0.6568";
  Wrapper()->SetMailItem(CurrentItem().Get());
  kt::com::FailNext(kt::com::Failure(kt::com::Call::PropertyGet, E_FAIL).Dispid(d::kVersion));
  Script("read 2");
  EXPECT_EQ(std::vector<std::string>{"LookupMailItem(inspector)"}, TakeLookups());
  EXPECT_TRUE(Wrapper()->linksStripped());
}

// Write takes the links out once after the wrapper takes a mail, not again:
// links put in after that (by the lookup) stay through later saves.
TEST_F(InspectorTest, WriteStripsOnlyAFreshBinding) {
  const std::string link = "<TESSAROVAL><A HREF=\"qvc://5552345678\"></QV>555-234-5678</A></TESSAROVAL>";
  const std::string marked = "<p>Call " + link + "</p>";
  const std::string mail = Script("add-mail Subject=Hi HTMLBody=" + kt::outlookhost::Quote("<p>Hi</p>"));
  Script("open " + mail);  // window 2
  std::shared_ptr<InspWrap> wrapper = Wrapper();
  auto put = [&](const std::string& html) {
    ASSERT_EQ(S_OK, kt::com::Invoke(CurrentItem().Get(), d::kHTMLBody, DISPATCH_PROPERTYPUT, nullptr,
                                    {Variant(html)}));
  };
  auto stored = [&] {
    std::shared_ptr<kt::outlookhost::ItemRecord> item = state_->LoadItem(mail);
    return item ? item->Field("HTMLBody") : "(no such mail)";
  };
  wrapper->SetMailItem(CurrentItem().Get());
  EXPECT_FALSE(wrapper->linksStripped());
  put(marked);
  Script("save 2");
  EXPECT_TRUE(wrapper->linksStripped());
  EXPECT_EQ("<p>Call 555-234-5678</p>", stored());
  put(marked);
  Script("save 2");
  EXPECT_EQ(marked, stored());
}

TEST_F(InspectorTest, AReplyClosesTheAnsweredMailWithoutSaving) {
  const std::string mail = Script("add-mail Subject=Hi SenderEmailAddress=jo@example.com");
  Script("open " + mail);  // window 2, key 100
  Change(CurrentItem().Get(), "Hi, edited");
  modGlobals::gMailUnsent = false;
  // The response's lookup finds the flag set, and clears it.
  bool unsentAtLookup = false;
  tessaroval_addin::SetLookupObserver(
      [&](const std::string&, IDispatch*, bool, bool) { unsentAtLookup = modGlobals::gMailUnsent; });
  for (const char* answer : {"reply 2", "reply-all 3", "forward 4"}) {
    SCOPED_TRACE(answer);
    unsentAtLookup = false;
    Script(answer);
    const int answered = answer[std::string(answer).size() - 1] - '0';
    EXPECT_FALSE(WindowOpen(answered));
    EXPECT_TRUE(WindowOpen(answered + 1));  // the response, in a wrapper of its own
    EXPECT_TRUE(unsentAtLookup);
    EXPECT_FALSE(modGlobals::gMailUnsent);
    ASSERT_EQ(1, tessaroval_addin::gcolInspWrap().Count());
  }
  EXPECT_NE(std::string::npos, Script("dump").find("Subject \"Hi\""));
}

TEST_F(InspectorTest, AfterMoveDecidesHowSendAndCloseEndTheWindow) {
  // AfterMove 0: sending closes the window, saving; closing leaves it to Outlook.
  SetAfterMove(0);
  Script("new-mail Subject=Out To=al@example.com");  // window 2
  Script("send 2");
  EXPECT_FALSE(WindowOpen(2));
  const std::string mail = Script("add-mail Subject=Hi");
  Script("open " + mail);  // window 3
  Wrapper()->mItem_Close();
  EXPECT_TRUE(WindowOpen(3));

  // AfterMove 1: closing a changed mail closes the window asking to save
  // (the host saves), a saved one discarding.
  SetAfterMove(1);
  Change(CurrentItem().Get(), "Hi, edited");
  Wrapper()->mItem_Close();
  EXPECT_FALSE(WindowOpen(3));
  EXPECT_NE(std::string::npos, Script("dump").find("Subject \"Hi, edited\""));
  Script("open " + mail);  // window 4
  Wrapper()->mItem_Close();
  EXPECT_FALSE(WindowOpen(4));
  EXPECT_EQ(0, tessaroval_addin::gcolInspWrap().Count());
}

TEST_F(InspectorTest, EachKindClosesFromItsItemsCloseEvent) {
  struct Case {
    const char* add;
    long type;
    const char* lookup;
    bool clearsLoaded;
  };
  const Case cases[] = {
      {"add-contact FullName=Jo", kt::outlook::kClassContact, "LookupContactItem(inspector)", true},
      {"add-item IPM.Appointment Subject=Meet", kt::outlook::kClassAppointment,
       "LookupAppointmentItem(inspector)", false},
      {"add-item IPM.Activity Subject=Call", kt::outlook::kClassJournal, "LookupJournalItem(inspector)",
       false},
      {"add-item IPM.Task Subject=Do", kt::outlook::kClassTask, "LookupTaskItem(inspector)", false},
  };
  int window = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.add);
    Script("open " + Script(c.add));
    ++window;
    std::shared_ptr<InspWrap> wrapper = Wrapper();
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(c.type, wrapper->inspType());
    Script("read " + std::to_string(window));
    EXPECT_EQ(std::vector<std::string>{c.lookup}, TakeLookups());  // Open ran it, Read did not
    wrapper->otherItem_Close();  // the item's Close does the whole close handling
    EXPECT_EQ(0, tessaroval_addin::gcolInspWrap().Count());
    EXPECT_EQ(!c.clearsLoaded, wrapper->item_loaded());
    EXPECT_FALSE(wrapper->Controls().addButton);
    EXPECT_EQ(std::string::npos, Script("dump-bars " + std::to_string(window)).find("Tessaroval"));
    Script("close-inspector " + std::to_string(window));
  }
}

// The close of an item window runs the wrapper's own never-connected
// UnInitHandler, which only logs, when no explorer and no item window is
// left; a count that cannot be read lets the test pass.
TEST_F(InspectorTest, TheLastWindowsCloseRunsTheWrappersUnInitHandler) {
  PutUser("EnableDebug", 1);
  modGlobals::GetDebugSetting();
  auto uninits = [this] {
    std::ifstream in(install_ / "outl_log.txt");
    long count = 0;
    for (std::string line; std::getline(in, line);)
      count += line.find("- **UnInitHandler()**") != std::string::npos;
    return count;
  };
  const std::string mail = Script("add-mail Subject=Hi");
  Script("open " + mail);  // window 2
  Script("close-inspector 2");
  EXPECT_EQ(0, uninits());  // the explorer is still open
  Script("open " + mail);   // window 3
  kt::com::FailNext(kt::com::Failure(kt::com::Call::PropertyGet, E_FAIL).Dispid(d::kCount));
  Script("close-inspector 3");
  EXPECT_EQ(1, uninits());

  Script("open " + mail);                              // window 4
  Script("open " + Script("add-mail Subject=Other"));  // window 5
  Script("explorer close 1");
  Script("close-inspector 4");
  EXPECT_EQ(1, uninits());  // window 5 is still open
  Script("close-inspector 5");
  EXPECT_EQ(2, uninits());
}

}  // namespace
