// The window objects as an add-in holds them: the same object on every call,
// what each answers, and the members of items that add-ins read and call.
#include <set>
#include <utility>

#include "host_fixture.h"
#include "outlook/office.h"

namespace {

namespace d = kt::outlook::dispid;
using kt::com::Variant;

TEST_F(OutlookHostTest, WindowObjectsKeepTheirIdentityAndAnswerForTheirOwnWindow) {
  ComPtr<IDispatch> app = Create(kt::outlook::kApplicationProgId);
  EXPECT_EQ("11.0.6568", Get(app.Get(), d::kVersion).ToAnsi());
  ComPtr<IDispatch> explorers = Get(app.Get(), d::kExplorers).ToDispatch();
  EXPECT_EQ(explorers.Get(), Get(app.Get(), d::kExplorers).pdispVal);
  EXPECT_EQ(1, Get(explorers.Get(), d::kCount).ToLong());
  ComPtr<IDispatch> explorer = Get(explorers.Get(), d::kItem, {Variant(1)}).ToDispatch();
  EXPECT_EQ(explorer.Get(), Get(app.Get(), d::kActiveExplorer).pdispVal);
  EXPECT_EQ(Get(explorer.Get(), d::kCommandBars).pdispVal, Get(explorer.Get(), d::kCommandBars).pdispVal);
  EXPECT_EQ(DISP_E_BADINDEX, Call(explorers.Get(), d::kItem, {Variant(2)}));

  const std::string jo = Script("add-contact FullName=\"Jo Smith\"");
  const std::string mail = Script("add-mail Subject=Hello");
  Script("open " + jo);
  Script("open " + mail + " wordmail");
  ComPtr<IDispatch> inspectors = Get(app.Get(), d::kInspectors).ToDispatch();
  ASSERT_EQ(2, Get(inspectors.Get(), d::kCount).ToLong());
  ComPtr<IDispatch> first = Get(inspectors.Get(), d::kItem, {Variant(1)}).ToDispatch();
  ComPtr<IDispatch> second = Get(inspectors.Get(), d::kItem, {Variant(2)}).ToDispatch();
  EXPECT_EQ(second.Get(), Get(app.Get(), d::kActiveInspector).pdispVal);
  EXPECT_EQ(Get(first.Get(), d::kCurrentItem).pdispVal, Get(first.Get(), d::kCurrentItem).pdispVal);
  EXPECT_EQ("Jo Smith - Contact", Get(first.Get(), DISPID_VALUE).ToAnsi());
  EXPECT_EQ("Hello - Message", Get(second.Get(), DISPID_VALUE).ToAnsi());
  EXPECT_FALSE(Get(first.Get(), d::kIsWordMail).ToBool());
  EXPECT_TRUE(Get(second.Get(), d::kIsWordMail).ToBool());
  // Two open windows never share a place (an add-in compares them to find a reused window).
  EXPECT_NE(Get(first.Get(), d::kLeft).ToLong(), Get(second.Get(), d::kLeft).ToLong());
  EXPECT_NE(Get(first.Get(), d::kCommandBars).pdispVal, Get(second.Get(), d::kCommandBars).pdispVal);

  // Inspector.Close; a closed window's object has no item any more, and a second Close does nothing.
  EXPECT_EQ(S_OK, Call(first.Get(), d::kInspectorClose, {Variant(static_cast<int>(kt::outlook::olDiscard))}));
  EXPECT_EQ(1, Get(inspectors.Get(), d::kCount).ToLong());
  EXPECT_EQ(nullptr, Get(first.Get(), d::kCurrentItem).pdispVal);
  EXPECT_EQ(S_OK, Call(first.Get(), d::kInspectorClose, {Variant(static_cast<int>(kt::outlook::olDiscard))}));
  EXPECT_EQ(E_INVALIDARG, Call(second.Get(), d::kInspectorClose, {Variant(7)}));
}

// However many windows opened before, two open item windows never share a
// place: an add-in takes a window at the same place with the same caption
// for one it already serves.
TEST_F(OutlookHostTest, OpenItemWindowsNeverShareAPlace) {
  ComPtr<IDispatch> app = Create(kt::outlook::kApplicationProgId);
  ComPtr<IDispatch> inspectors = Get(app.Get(), d::kInspectors).ToDispatch();
  const std::string mail = Script("add-mail Subject=Hello");
  constexpr int kWindows = 20;
  for (int i = 0; i < kWindows; ++i) Script("open " + mail);
  ASSERT_EQ(kWindows, Get(inspectors.Get(), d::kCount).ToLong());
  std::set<std::pair<long, long>> places;
  for (int i = 1; i <= kWindows; ++i) {
    ComPtr<IDispatch> inspector = Get(inspectors.Get(), d::kItem, {Variant(i)}).ToDispatch();
    places.emplace(Get(inspector.Get(), d::kLeft).ToLong(), Get(inspector.Get(), d::kTop).ToLong());
  }
  EXPECT_EQ(static_cast<std::size_t>(kWindows), places.size());
}

TEST_F(OutlookHostTest, ItemsAnswerClassSavedAndParentAndSaveOrDropChangesOnClose) {
  struct Case {
    const char* messageClass;
    long itemClass;
  } cases[] = {{"IPM.Note", 43},     {"IPM.Note.Secure", 43}, {"IPM.Contact", 40},
               {"IPM.DistList", 69}, {"IPM.Appointment", 26}, {"IPM.Activity", 42},
               {"IPM.Task", 48},     {"IPM.TaskRequest", 0},  {"IPM.StickyNote", 0}};
  for (const Case& c : cases) {
    const std::string id = Script(std::string("add-item ") + c.messageClass);
    EXPECT_EQ(c.itemClass, Get(ItemById(id).Get(), d::kClass).ToLong()) << c.messageClass;
  }

  const std::string mail = Script("add-mail Subject=Hello");
  ComPtr<IDispatch> item = ItemById(mail);
  EXPECT_TRUE(Get(item.Get(), d::kSaved).ToBool());
  ComPtr<IDispatch> folder = Get(item.Get(), d::kParent).ToDispatch();
  EXPECT_EQ("Inbox", Get(folder.Get(), DISPID_VALUE).ToAnsi());
  Put(item.Get(), d::kSubject, Variant("Changed"));
  EXPECT_FALSE(Get(item.Get(), d::kSaved).ToBool());
  EXPECT_EQ(S_OK, Call(item.Get(), d::kSave, {}));
  EXPECT_TRUE(Get(item.Get(), d::kSaved).ToBool());
  EXPECT_EQ("Changed", state_->LoadItem(mail)->Field("Subject"));

  // A new mail is unsaved and lies in Drafts until it is stored.
  Script("new-mail Subject=Draft");
  ComPtr<IDispatch> app = Create(kt::outlook::kApplicationProgId);
  ComPtr<IDispatch> inspector = Get(app.Get(), d::kActiveInspector).ToDispatch();
  ComPtr<IDispatch> draft = Get(inspector.Get(), d::kCurrentItem).ToDispatch();
  EXPECT_FALSE(Get(draft.Get(), d::kSaved).ToBool());
  EXPECT_EQ("Drafts", Get(Get(draft.Get(), d::kParent).ToDispatch().Get(), DISPID_VALUE).ToAnsi());
  EXPECT_EQ(S_OK,
            Call(inspector.Get(), d::kInspectorClose, {Variant(static_cast<int>(kt::outlook::olSave))}));
  const std::string stored = Get(draft.Get(), d::kEntryID).ToAnsi();
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ("Draft", state_->LoadItem(stored)->Field("Subject"));

  // Closing with olDiscard drops what changed.
  Script("open " + mail);
  inspector = Get(app.Get(), d::kActiveInspector).ToDispatch();
  Put(Get(inspector.Get(), d::kCurrentItem).ToDispatch().Get(), d::kSubject, Variant("Dropped"));
  EXPECT_EQ(S_OK,
            Call(inspector.Get(), d::kInspectorClose, {Variant(static_cast<int>(kt::outlook::olDiscard))}));
  EXPECT_EQ("Changed", state_->LoadItem(mail)->Field("Subject"));
}

}  // namespace
