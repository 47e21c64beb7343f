// The object model as the client calls it: fields by dispatch id, items by
// EntryID, the active explorer and inspector, and journal and mail items.
#include "host_fixture.h"

namespace {

namespace d = kt::outlook::dispid;
using kt::com::Variant;

TEST_F(OutlookHostTest, ContactFieldsReadByDispatchIdAndEmptyFieldsAsEmptyText) {
  struct Case {
    const char* field;
    DISPID dispid;
  };
  const Case cases[] = {
      {"FullName", d::kFullName},
      {"CompanyName", d::kCompanyName},
      {"BusinessTelephoneNumber", d::kBusinessTelephoneNumber},
      {"Business2TelephoneNumber", d::kBusiness2TelephoneNumber},
      {"MobileTelephoneNumber", d::kMobileTelephoneNumber},
      {"HomeTelephoneNumber", d::kHomeTelephoneNumber},
      {"OtherTelephoneNumber", d::kOtherTelephoneNumber},
      {"PrimaryTelephoneNumber", d::kPrimaryTelephoneNumber},
      {"CompanyMainTelephoneNumber", d::kCompanyMainTelephoneNumber},
      {"CarTelephoneNumber", d::kCarTelephoneNumber},
      {"PagerNumber", d::kPagerNumber},
      {"Home2TelephoneNumber", d::kHome2TelephoneNumber},
  };
  std::string line = "add-contact";
  // Each field gets its own name followed by a space, escaped quotes and raw bytes, all inside
  // quotes. A wrong dispid mapping then shows another field's name, and the quoting must survive
  // the script parser.
  for (const Case& c : cases) line += std::string(" ") + c.field + "=\"" + c.field + " \\\"\xC3\xA9\\\"\"";
  ComPtr<IDispatch> full = ItemById(Script(line));
  ComPtr<IDispatch> empty = ItemById(Script("add-contact"));
  ASSERT_TRUE(full && empty);
  for (const Case& c : cases) {
    // The value is compared as UTF-16 converted from the UTF-8 text. The bytes must therefore
    // arrive decoded, with the backslash escapes gone.
    EXPECT_EQ(kt::com::Utf16FromUtf8(std::string(c.field) + " \"\xC3\xA9\""),
              Get(full.Get(), c.dispid).ToText())
        << c.field;
    // A contact with no fields set must still answer a BSTR for every field, never VT_EMPTY or an
    // error.
    const Variant blank = Get(empty.Get(), c.dispid);
    EXPECT_EQ(VT_BSTR, blank.vt) << c.field;
    EXPECT_EQ(u"", blank.ToText()) << c.field;
  }
  Variant messageClass;
  // MessageClass is reached by name, not by a fixed dispid, as callers do for it.
  ASSERT_EQ(S_OK, kt::com::InvokeByName(full.Get(), "MessageClass", DISPATCH_PROPERTYGET, &messageClass));
  EXPECT_EQ("IPM.Contact", messageClass.ToAnsi());
}

TEST_F(OutlookHostTest, GetItemFromIdWithAndWithoutStoreIdAndNullWhenNone) {
  const std::string id = Script("add-contact FullName=Jo");
  const std::string storeId = state_->store().StoreId();
  ComPtr<IDispatch> ns = Namespace();
  struct Case {
    std::string entryId;
    Variant storeId;
    bool found;
  };
  // With the host's own store id, a missing argument or an empty string, the contact is found. A
  // different store id hides it, and unknown, empty or SQL-like EntryIDs find nothing.
  const Case cases[] = {
      {id, Variant(storeId), true},
      {id, Variant::Missing(), true},
      {id, Variant(""), true},
      {id, Variant("00000000FFFF"), false},
      {"00000000DEADBEEF", Variant::Missing(), false},
      {"", Variant::Missing(), false},
      {"' OR 1=1 --", Variant(storeId), false},
  };
  for (const Case& c : cases) {
    Variant item;
    // GetItemFromID answers S_OK in every case. A miss is a VT_DISPATCH holding a null pointer,
    // not a failing HRESULT.
    ASSERT_EQ(S_OK, kt::com::Invoke(ns.Get(), d::kGetItemFromID, DISPATCH_METHOD, &item,
                                    {Variant(c.entryId), c.storeId}));
    EXPECT_EQ(VT_DISPATCH, item.vt);
    EXPECT_EQ(c.found, item.pdispVal != nullptr) << c.entryId;
    if (c.found) {
      // A found object must be the scripted contact, as its FullName shows.
      EXPECT_EQ("Jo", Get(item.pdispVal, d::kFullName).ToAnsi());
    }
  }
}

TEST_F(OutlookHostTest, ExplorerSelectionAndFolderAndNullObjectsWhenNone) {
  const std::string a = Script("add-contact FullName=A");
  const std::string mail = Script("add-mail Subject=hello");
  const std::string b = Script("add-contact FullName=B");
  // The selection keeps the scripted order, a mail between two contacts, which the class checks
  // below rely on.
  Script("select " + a + " " + mail + " " + b);
  ComPtr<IDispatch> app = Create(kt::outlook::kApplicationProgId);

  ComPtr<IDispatch> explorer = Get(app.Get(), d::kActiveExplorer).ToDispatch();
  ASSERT_TRUE(explorer);
  ComPtr<IDispatch> folder = Get(explorer.Get(), d::kCurrentFolder).ToDispatch();
  ASSERT_TRUE(folder);
  // The web view is read off before "webview on" and on afterwards, through the same folder
  // object, so the folder reflects live state.
  EXPECT_FALSE(Get(folder.Get(), d::kWebViewOn).ToBool());
  ComPtr<IDispatch> selection = Get(explorer.Get(), d::kSelection).ToDispatch();
  ASSERT_EQ(3, Get(selection.Get(), d::kCount).ToLong());
  const char* classes[] = {"IPM.Contact", "IPM.Note", "IPM.Contact"};
  // Item is 1-based; index 4, one past the three selected, answers DISP_E_BADINDEX.
  for (int i = 1; i <= 3; ++i) {
    ComPtr<IDispatch> item = Get(selection.Get(), d::kItem, {Variant(i)}).ToDispatch();
    Variant cls;
    ASSERT_EQ(S_OK, kt::com::InvokeByName(item.Get(), "MessageClass", DISPATCH_PROPERTYGET, &cls));
    EXPECT_EQ(classes[i - 1], cls.ToAnsi());
  }
  Variant beyond;
  EXPECT_EQ(DISP_E_BADINDEX, Call(selection.Get(), d::kItem, {Variant(4)}, &beyond));

  Script("webview on");
  EXPECT_TRUE(Get(folder.Get(), d::kWebViewOn).ToBool());
  Script("explorer no-folder");
  // After "explorer no-folder" the explorer still answers, but its CurrentFolder is a null of type
  // VT_DISPATCH.
  Variant none = Get(explorer.Get(), d::kCurrentFolder);
  EXPECT_EQ(VT_DISPATCH, none.vt);
  EXPECT_EQ(nullptr, none.pdispVal);
  // After "explorer none", ActiveExplorer is null, yet the explorer object fetched earlier keeps
  // answering calls.
  Script("explorer none");
  none = Get(app.Get(), d::kActiveExplorer);
  EXPECT_EQ(VT_DISPATCH, none.vt);
  EXPECT_EQ(nullptr, none.pdispVal);
  // A closed explorer answers no folder and an empty selection.
  EXPECT_EQ(nullptr, Get(explorer.Get(), d::kCurrentFolder).pdispVal);
  EXPECT_EQ(0, Get(Get(explorer.Get(), d::kSelection).ToDispatch().Get(), d::kCount).ToLong());
}

TEST_F(OutlookHostTest, ActiveInspectorShowsTheOpenedItem) {
  const std::string a = Script("add-contact FullName=A");
  const std::string b = Script("add-contact FullName=B");
  ComPtr<IDispatch> app = Create(kt::outlook::kApplicationProgId);
  // With no inspector open, ActiveInspector is a typed null, not a failure.
  Variant none = Get(app.Get(), d::kActiveInspector);
  EXPECT_EQ(VT_DISPATCH, none.vt);
  EXPECT_EQ(nullptr, none.pdispVal);

  // Opening A and then B makes B active. Closing the active inspector makes A active again.
  Script("open " + a);
  Script("open " + b);
  // The lambda fetches ActiveInspector anew on each call because the active inspector changes
  // between calls.
  auto current = [&] {
    ComPtr<IDispatch> inspector = Get(app.Get(), d::kActiveInspector).ToDispatch();
    return Get(Get(inspector.Get(), d::kCurrentItem).ToDispatch().Get(), d::kFullName).ToAnsi();
  };
  EXPECT_EQ("B", current());
  Script("close-inspector");
  EXPECT_EQ("A", current());
}

TEST_F(OutlookHostTest, JournalItemIsSavedWithTimesAttachmentAndLinkOnClose) {
  const std::string contact = Script("add-contact FullName=\"Jo Smith\" CompanyName=Acme");
  ComPtr<IDispatch> app = Create(kt::outlook::kApplicationProgId);
  // The item made with type 4 is stored as IPM.Activity, as the dump below shows.
  ComPtr<IDispatch> journal = Get(app.Get(), d::kCreateItem, {Variant(4)}).ToDispatch();
  ASSERT_TRUE(journal);
  DATE start = 0, end = 0;
  // SYSTEMTIME fields in order are year, month, day of week, day, hour, minute, second and
  // milliseconds. Only the minute and second change for the end time.
  SYSTEMTIME t{2026, 12, 2, 15, 9, 30, 5, 0};
  ASSERT_TRUE(SystemTimeToVariantTime(&t, &start));
  t.wMinute = 31;
  t.wSecond = 4;
  ASSERT_TRUE(SystemTimeToVariantTime(&t, &end));
  Put(journal.Get(), d::kStart, Variant::Date(start));
  Put(journal.Get(), d::kEnd, Variant::Date(end));
  // Duration is put separately and stored as given; the dump shows "1", not a value worked out
  // from start and end.
  Put(journal.Get(), d::kDuration, Variant(1));
  Put(journal.Get(), d::kType, Variant("Phone Call"));
  Put(journal.Get(), d::kSubject, Variant("[Tessaroval Desktop] Call Completed"));
  Put(journal.Get(), d::kBody, Variant("Call made to Jo Smith (5551234)\r\nCall Duration: 00:00:59"));
  ComPtr<IDispatch> attachments = Get(journal.Get(), d::kAttachments).ToDispatch();
  // Add takes a source path, a type, a position and a display name. The dump shows them as type=,
  // position= and name=, with the path's backslash escaped.
  EXPECT_EQ(S_OK, Call(attachments.Get(), d::kAttachmentsAdd,
                       {Variant("/opt/tessaroval\\viewrec.qvc"), Variant(1), Variant(1000),
                        Variant("Listen to Recordings")}));
  ComPtr<IDispatch> links = Get(journal.Get(), d::kLinks).ToDispatch();
  EXPECT_EQ(S_OK, Call(links.Get(), d::kLinksAdd, {Variant(ItemById(contact).Get())}));
  // A null link is refused with E_INVALIDARG, and the dump shows only the one contact link.
  EXPECT_EQ(E_INVALIDARG, Call(links.Get(), d::kLinksAdd, {Variant(static_cast<IDispatch*>(nullptr))}));
  // Nothing is stored before Close.
  EXPECT_EQ(std::string::npos, kt::outlookhost::DumpState(*state_).find("IPM.Activity"));
  // Close(0) stores the item, and only after that does it have an EntryID.
  EXPECT_EQ(S_OK, Call(journal.Get(), d::kClose, {Variant(0)}));

  const std::string dump = kt::outlookhost::DumpState(*state_);
  const std::string id = Get(journal.Get(), d::kEntryID).ToAnsi();
  ASSERT_FALSE(id.empty());
  // The dump lists fields in its own fixed order, with Type ahead of Start even though it was set
  // last. Body's CR LF is escaped as text.
  const std::string expected = "  item " + id +
                               " \"IPM.Activity\"\n"
                               "    Type \"Phone Call\"\n"
                               "    Start \"2026-12-15 09:30:05\"\n"
                               "    End \"2026-12-15 09:31:04\"\n"
                               "    Duration \"1\"\n"
                               "    Subject \"[Tessaroval Desktop] Call Completed\"\n"
                               "    Body \"Call made to Jo Smith (5551234)\\r\\nCall Duration: 00:00:59\"\n"
                               "    attachment \"/opt/tessaroval\\\\viewrec.qvc\" type=1 position=1000 "
                               "name=\"Listen to Recordings\"\n"
                               "    link " +
                               contact + "\n";
  // The block must follow the Journal folder's header line directly, which also pins the header's
  // kind and webview text.
  EXPECT_NE(std::string::npos, dump.find("\"Journal\" kind=11 webview=off\n" + expected)) << dump;
  // Read back through the object model.
  ComPtr<IDispatch> read = ItemById(id);
  // The stored DATE reads back equal to the one written, so the seconds survive the store.
  EXPECT_EQ(start, Get(read.Get(), d::kStart).date);
  EXPECT_EQ(1, Get(read.Get(), d::kDuration).ToLong());
}

TEST_F(OutlookHostTest, DisplayedMailIsTheActiveInspectorsUnsavedItem) {
  ComPtr<IDispatch> app = Create(kt::outlook::kApplicationProgId);
  // Each item of type 0 and type 1 is displayed without being saved. The last one displayed is the
  // active inspector's item.
  for (int type : {0, 1}) {
    ComPtr<IDispatch> item = Get(app.Get(), d::kCreateItem, {Variant(type)}).ToDispatch();
    if (type == 0) Put(item.Get(), d::kTo, Variant("jo@example.com"));
    Put(item.Get(), d::kSubject, Variant(type == 0 ? "Conference" : "Meeting"));
    EXPECT_EQ(S_OK, Call(item.Get(), d::kDisplay, {Variant(false)}));
  }
  const std::string dump = kt::outlookhost::DumpState(*state_);
  // The mail appears as "item=unsaved" with its fields indented. The match ends right after its
  // class, so it carries no "active" marker.
  EXPECT_NE(std::string::npos, dump.find("item=unsaved \"IPM.Note\"\n"
                                         "  To \"jo@example.com\"\n"
                                         "  Subject \"Conference\"\n"))
      << dump;
  EXPECT_NE(std::string::npos, dump.find("item=unsaved \"IPM.Appointment\" active\n  Subject \"Meeting\"\n"))
      << dump;
  Variant bad;
  // An unknown item type is refused with E_INVALIDARG.
  EXPECT_EQ(E_INVALIDARG, Call(app.Get(), d::kCreateItem, {Variant(99)}, &bad));
}

}  // namespace
