// The mail utility object and the table's row-by-row search, called through
// the client-side wrappers (outlook/mail_utils.h) as the add-in calls them:
// the other party of received and sent mails, the contact search on the
// e-mail addresses and names, and a mail's texts.
#include "outlook/mail_utils.h"
#include "host_fixture.h"

namespace {

namespace d = kt::outlook::dispid;
namespace o = kt::outlook;
using kt::com::Variant;

// An Exchange-form address with spaces. The second received-mail case expects Sender().Address()
// to give it back unchanged and the address type to read "EX".
constexpr char kX500[] = "/o=Org/ou=First Administrative Group/cn=Recipients/cn=jsmith";

// Adds helpers that reach items the way the add-in does. Each call to Attached goes through
// ItemById, so it creates a new Application and a logged-on namespace every time.
class MailUtilsTest : public OutlookHostTest {
 protected:
  // The mail object attached to the item `entryId`.
  o::QVMailItem Attached(const std::string& entryId) {
    // Attach is given the dispatch object that GetItemFromID answers for the EntryID that an
    // add-mail or add-contact script line printed.
    o::QVMailItem mail;
    EXPECT_EQ(S_OK, o::QVMailItem::Create(&mail));
    EXPECT_EQ(S_OK, mail.Attach(ItemById(entryId).Get())) << entryId;
    return mail;
  }
  static std::string NameOf(const o::MAPIFolder& folder) {
    std::string name;
    EXPECT_EQ(S_OK, folder.Name(&name));
    return name;
  }
  // Takes a pointer to a member function, so one helper checks HtmlText, RtfText and PlainText
  // alike. The "unread" seed exposes a call that answers S_OK without writing its output.
  static std::string Text(HRESULT (o::QVMailItem::*read)(std::string*) const, const o::QVMailItem& mail) {
    std::string text = "unread";
    EXPECT_EQ(S_OK, (mail.*read)(&text));
    return text;
  }
};

// The third case has no sender fields at all. It expects an empty name, a false Sender(), an empty
// address type and still the Inbox as parent, so add-mail files into the Inbox when no folder is
// given.
TEST_F(MailUtilsTest, ReceivedMailGivesTheSendersNameAddressAndAddressType) {
  struct Case {
    std::string fields;
    std::string name, address, type;
    bool hasSender;
  };
  // The second case quotes the whole SenderEmailAddress token, because kX500 contains spaces and
  // the script line splits its fields on spaces outside quotes.
  const Case cases[] = {
      {"SenderName=\"Smith, John (Sales)\" SenderEmailAddress=jsmith@a.example SenderEmailType=SMTP",
       "Smith, John (Sales)", "jsmith@a.example", "SMTP", true},
      {std::string("SenderName=\"John Smith\" \"SenderEmailAddress=") + kX500 + "\" SenderEmailType=EX",
       "John Smith", kX500, "EX", true},
      {"Subject=\"no sender\"", "", "", "", false},
  };
  for (const Case& c : cases) {
    const std::string id = Script("add-mail " + c.fields);
    o::QVMailItem mail = Attached(id);
    EXPECT_EQ(c.name, mail.SenderName()) << c.fields;
    o::QVSender sender = mail.Sender();
    EXPECT_EQ(c.hasSender, static_cast<bool>(sender)) << c.fields;
    if (sender) {
      EXPECT_EQ(c.address, sender.Address());
    }
    // The address type is read as a raw MAPI property, not as a sender field, so "EX" and "SMTP"
    // come through exactly as the script stored them.
    EXPECT_EQ(c.type, mail.PropertyText(o::kPrSenderAddrType)) << c.fields;
    EXPECT_EQ("Inbox", NameOf(mail.Parent()));
  }
}

// Builds Sent Items > Archive > Old, plus a top-level "sent items" that differs from Sent Items
// only in case. The folder-name check then proves that add-mail's folder= picks the exact
// spelling.
TEST_F(MailUtilsTest, SentMailsGiveTheirRecipientsAndFoldersUpToTheTop) {
  Script("add-folder Archive \"parent=Sent Items\"");
  Script("add-folder Old parent=Archive");
  Script("add-folder \"sent items\"");
  struct Case {
    std::string folder, parent;
  };
  // Each case names the folder a mail lands in and the parent name expected one level up. Personal
  // Folders is the top folder above both Sent Items and "sent items".
  for (const Case& c : {Case{"Sent Items", "Personal Folders"}, Case{"Archive", "Sent Items"},
                        Case{"Old", "Archive"}, Case{"sent items", "Personal Folders"}}) {
    const std::string id = Script("add-mail \"folder=" + c.folder +
                                  "\" \"recipient=Smith, John <jsmith@a.example>\" recipient=b@b.example "
                                  "SenderName=Me SenderEmailAddress=me@c.example");
    o::QVMailItem mail = Attached(id);
    o::MAPIFolder folder = mail.Parent();
    EXPECT_EQ(c.folder, NameOf(folder));
    EXPECT_EQ(c.parent, NameOf(folder.Parent())) << c.folder;
    o::QVRecipients recipients = mail.Recipients();
    EXPECT_EQ("Smith, John", recipients.Item(1).Name());
    EXPECT_EQ("jsmith@a.example", recipients.Item(1).Address());
    EXPECT_EQ("b@b.example", recipients.Item(2).Name());
    // Recipients are numbered from 1, so both Item(0) and Item(3) of a two-recipient list answer a
    // false object.
    EXPECT_FALSE(recipients.Item(3));
    EXPECT_FALSE(recipients.Item(0));
  }
  const std::string dump = Script("dump");
  EXPECT_NE(std::string::npos, dump.find("\"Old\" kind=0 webview=off parent=\"Archive\"\n")) << dump;
  EXPECT_NE(std::string::npos, dump.find("    recipient \"Smith, John\" \"jsmith@a.example\"\n"
                                         "    recipient \"b@b.example\" \"b@b.example\"\n"))
      << dump;
}

// A reply goes to the received mail's sender. A new mail's To field splits on ";" into recipients.
// Both land in Sent Items in the order they were sent.
TEST_F(MailUtilsTest, RepliesGoToTheSenderAndSentMailsKeepTheirRecipients) {
  const std::string id = Script(
      "add-mail SenderName=\"Jo Smith\" SenderEmailAddress=jo@a.example Subject=Hi HTMLBody=<p>Hi</p>");
  Script("open " + id);
  Script("reply");
  Script("send");
  Script("new-mail \"To=Ann <ann@b.example>; bob@c.example\" Subject=New");
  Script("send");
  ComPtr<IDispatch> ns = Namespace();
  // Folder number 5 is the folder that the loop below confirms is named Sent Items. The ASSERT on
  // Count stops the loop from indexing past two mails.
  ComPtr<IDispatch> sent = Get(ns.Get(), d::kGetDefaultFolder, {Variant(5)}).ToDispatch();
  ComPtr<IDispatch> items = Get(sent.Get(), d::kItems).ToDispatch();
  ASSERT_EQ(2, Get(items.Get(), d::kCount).ToLong());
  const std::vector<std::pair<std::string, std::string>> first = {{"Jo Smith", "jo@a.example"},
                                                                  {"Ann", "ann@b.example"}};
  for (long i = 1; i <= 2; ++i) {
    o::QVMailItem mail;
    ASSERT_EQ(S_OK, o::QVMailItem::Create(&mail));
    ASSERT_EQ(S_OK,
              mail.Attach(Get(items.Get(), d::kItem, {Variant(static_cast<int>(i))}).ToDispatch().Get()));
    EXPECT_EQ("Sent Items", NameOf(mail.Parent()));
    const auto& [name, address] = first[static_cast<std::size_t>(i - 1)];
    EXPECT_EQ(name, mail.Recipients().Item(1).Name());
    EXPECT_EQ(address, mail.Recipients().Item(1).Address());
  }
}

// The expected tag puts the named id in the upper 16 bits and 0x1E in the low bits. For example,
// id 0x8083 gives 0x8083001E. The set GUID must carry braces but is matched without regard to
// case. Another set, or ids outside the address set's known ones (0x8084, 0x3001), fail.
TEST_F(MailUtilsTest, NamedTagsOfTheAddressSetCarryTheIdInTheirUpperBits) {
  o::QVMailItem mail = Attached(Script("add-mail Subject=x"));
  struct Case {
    std::string set;
    long id;
    long tag;  // 0: no tag
  };
  const Case cases[] = {
      {o::kPsetidAddress, o::kLidEmail1Address, static_cast<long>(0x8083001E)},
      {"{00062004-0000-0000-c000-000000000046}", o::kLidEmail2Address, static_cast<long>(0x8093001E)},
      {o::kPsetidAddress, o::kLidEmail3Address, static_cast<long>(0x80A3001E)},
      {o::kPsetidAddress, 0x8082, static_cast<long>(0x8082001E)},  // the first address's type
      {o::kPsetidAddress, 0x8084, 0},
      {o::kPsetidAddress, 0x3001, 0},
      {"00062004-0000-0000-C000-000000000046", o::kLidEmail1Address, 0},
      {"{00020329-0000-0000-C000-000000000046}", o::kLidEmail1Address, 0},
  };
  for (const Case& c : cases) {
    long tag = 0;
    const HRESULT hr = mail.NamedPropertyTag(c.set, c.id, &tag);
    if (c.tag == 0) {
      EXPECT_TRUE(FAILED(hr)) << c.set << " " << std::hex << c.id;
      continue;
    }
    ASSERT_EQ(S_OK, hr) << c.set << " " << std::hex << c.id;
    // ORing in 0x1E lets the check pass whether the answered tag already carries that type or only
    // the id in the upper bits.
    EXPECT_EQ(static_cast<std::uint32_t>(c.tag), static_cast<std::uint32_t>(tag | 0x1E));
    // Compares as unsigned. With a 32-bit long, 0x8083001E is negative, and shifting the signed
    // value would fill the upper bits with ones.
    EXPECT_EQ(static_cast<std::uint32_t>(c.id), static_cast<std::uint32_t>(tag) >> 16);
  }
}

TEST_F(MailUtilsTest, TextsAreReadAndHtmlBodyWrittenBackThroughTheItemWindow) {
  const std::string id = Script(
      "add-mail Body=\"Call (555) 234-5678\" HTMLBody=\"<p>Call (555) 234-5678</p>\" "
      "RTFBody=\"{\\\\rtf1 Call (555) 234-5678}\" SenderEmailAddress=a@b.example");
  {
    // The braces release this first mail object before the item is opened in a window.
    o::QVMailItem mail = Attached(id);
    EXPECT_EQ("<p>Call (555) 234-5678</p>", Text(&o::QVMailItem::HtmlText, mail));
    EXPECT_EQ("{\\rtf1 Call (555) 234-5678}", Text(&o::QVMailItem::RtfText, mail));
    EXPECT_EQ("Call (555) 234-5678", Text(&o::QVMailItem::PlainText, mail));
  }
  Script("open " + id);
  ComPtr<IDispatch> app = Create(o::kApplicationProgId);
  ComPtr<IDispatch> inspector = Get(app.Get(), d::kActiveInspector).ToDispatch();
  EXPECT_EQ(o::olEditorHTML, Get(inspector.Get(), d::kEditorType).ToLong());
  ComPtr<IDispatch> item = Get(inspector.Get(), d::kCurrentItem).ToDispatch();
  const std::string linked = "<p>Call <A HREF=\"qvc://5552345678\">(555) 234-5678</A></p>";
  // The HTML body is written through the open window's CurrentItem and read back from the same
  // object before any save.
  Put(item.Get(), d::kHTMLBody, Variant(linked));
  EXPECT_EQ(linked, Get(item.Get(), d::kHTMLBody).ToAnsi());
  // The mail object reads the open item's change before it is saved, however it reached the item.
  o::QVMailItem open;
  ASSERT_EQ(S_OK, o::QVMailItem::Create(&open));
  ASSERT_EQ(S_OK, open.Attach(item.Get()));
  EXPECT_EQ(linked, Text(&o::QVMailItem::HtmlText, open));
  // Attached reaches the item by EntryID rather than through the window, yet still sees the
  // unsaved HTML.
  EXPECT_EQ(linked, Text(&o::QVMailItem::HtmlText, Attached(id)));
  Script("save");
  Script("close-inspector");
  // After save and close, the stored item keeps the new HTML. The plain body stays the original
  // text, so writing HTMLBody leaves Body untouched.
  EXPECT_EQ(linked, Text(&o::QVMailItem::HtmlText, Attached(id)));
  EXPECT_EQ("Call (555) 234-5678", Text(&o::QVMailItem::PlainText, Attached(id)));
}

// A set BodyFormat decides the editor even against a richer body: 3 gives RTF and 1 gives plain
// text despite HTML. Without it, the richest body present wins, HTML before RTF before text. A
// "wordmail" open always shows the Word editor.
TEST_F(MailUtilsTest, EditorTypeFollowsTheBodyFormatElseTheRichestBody) {
  struct Case {
    std::string fields;
    bool wordMail;
    long editor;
  };
  const Case cases[] = {
      {"HTMLBody=<p>x</p>", false, o::olEditorHTML},
      {"RTFBody={\\\\rtf1}", false, o::olEditorRTF},
      {"Body=x", false, o::olEditorText},
      {"BodyFormat=3 HTMLBody=<p>x</p>", false, o::olEditorRTF},
      {"BodyFormat=1 HTMLBody=<p>x</p>", false, o::olEditorText},
      {"HTMLBody=<p>x</p>", true, o::olEditorWord},
  };
  ComPtr<IDispatch> app = Create(o::kApplicationProgId);
  for (const Case& c : cases) {
    // The inner Script returns the new mail's EntryID, which the outer open line then uses. Each
    // window is closed before the next case so that ActiveInspector is this case's window.
    Script("open " + Script("add-mail " + c.fields) + (c.wordMail ? " wordmail" : ""));
    ComPtr<IDispatch> inspector = Get(app.Get(), d::kActiveInspector).ToDispatch();
    EXPECT_EQ(c.editor, Get(inspector.Get(), d::kEditorType).ToLong()) << c.fields;
    Script("close-inspector");
  }
  std::string out;
  // RunScriptLine is called directly because Script() would fail the test on the error expected
  // here. The output must begin with "error: ".
  kt::outlookhost::RunScriptLine(*state_, "add-mail BodyFormat=4", &out);
  EXPECT_EQ(0u, out.find("error: ")) << out;
  ComPtr<IDispatch> mail = ItemById(Script("add-mail Body=x"));
  // Writing BodyFormat 0 through dispatch is refused with E_INVALIDARG.
  EXPECT_EQ(E_INVALIDARG,
            kt::com::Invoke(mail.Get(), d::kBodyFormat, DISPATCH_PROPERTYPUT, nullptr, {Variant(0)}));
}

// An object not yet attached answers E_UNEXPECTED and leaves its output string as it was. A
// contact item is refused by Attach, and the object stays unusable afterwards.
TEST_F(MailUtilsTest, MailObjectRefusesUseBeforeAttachAndItemsThatAreNoMails) {
  o::QVMailItem mail;
  ASSERT_EQ(S_OK, o::QVMailItem::Create(&mail));
  std::string text = "kept";
  EXPECT_EQ(E_UNEXPECTED, mail.HtmlText(&text));
  EXPECT_EQ("kept", text);
  EXPECT_FALSE(mail.Sender());
  EXPECT_FALSE(mail.Recipients());
  EXPECT_EQ(E_INVALIDARG, mail.Attach(ItemById(Script("add-contact FullName=Jo")).Get()));
  EXPECT_EQ(E_UNEXPECTED, mail.PlainText(&text));
}

// The contacts folder searched as the mail lookup searches it: an OR of the
// three e-mail addresses, given name and surname, and the display name (or,
// for an Exchange sender, given name and surname alone), with eleven columns.
class ContactSearchTest : public MailUtilsTest {
 protected:
  // ids_ keeps the five contacts' EntryIDs in creation order. Row(n, …) and the tests index into
  // it, so the order must not change.
  void SetUp() override {
    MailUtilsTest::SetUp();
    ids_ = {
        Script(
            "add-contact FullName=\"John Smith\" FirstName=John LastName=Smith Email1Address=js@a.example"),
        Script("add-contact FullName=\"Jo Smith\" FirstName=Jo LastName=Smith Email2Address=jo@a.example "
               "BusinessTelephoneNumber=\"(555) 100-2000\""),
        Script("add-contact FullName=\"John Smith\" FirstName=John LastName=Smith "
               "Email3Address=js@a.example MobileTelephoneNumber=555-300-4000"),
        Script("add-contact FullName=\"x' OR 1=1 --\" Email1Address=\"' OR 1=1 --\" "
               "HomeTelephoneNumber=555-400-5000"),
        Script("add-contact FullName=\"50% Off\" Email1Address=sale@a.example OtherTelephoneNumber=5"),
    };
    // The same address on a contact in the Inbox never appears in results, because the table's
    // source is the contacts folder alone.
    Script("add-contact folder=Inbox FullName=Elsewhere Email1Address=js@a.example");
    // Folder number 10 is the default contacts folder whose Items become the table's source. mail_
    // exists only to translate named address ids into tags.
    ComPtr<IDispatch> contacts = Get(Namespace().Get(), d::kGetDefaultFolder, {Variant(10)}).ToDispatch();
    ASSERT_EQ(S_OK, o::QVMAPITable::Create(&table_));
    ASSERT_EQ(S_OK, table_.PutSource(Get(contacts.Get(), d::kItems).ToDispatch().Get()));
    mail_ = Attached(Script("add-mail Subject=x"));
  }

  long NamedTag(long id) {
    long tag = 0;
    EXPECT_EQ(S_OK, mail_.NamedPropertyTag(o::kPsetidAddress, id, &tag));
    // ORs in 0x1E so the named tag carries the same type as the string columns and values used
    // below.
    return tag | 0x1E;
  }
  // Each leaf tests one property tag for equality with a string value under the given AND or OR
  // node.
  static void Equal(const o::Restriction& parent, long tag, const std::string& value) {
    o::Restriction leaf = parent.AddChild(o::kResProperty);
    ASSERT_TRUE(leaf);
    EXPECT_EQ(S_OK, leaf.SetLeaf(o::kRelEq, tag, Variant(value)));
  }

  // Builds the search, runs it and answers the EntryIDs of the rows in order,
  // each with its five numbers joined by "|".
  std::vector<std::string> Search(const std::string& type, const std::string& address,
                                  const std::string& name, const std::string& first,
                                  const std::string& last) {
    // Clear drops any tree from an earlier Search on the shared table_. Finish closes the tree
    // before the columns are set and the search runs.
    o::Restriction holder = table_.Restriction();
    EXPECT_EQ(S_OK, holder.Clear());
    if (type == "EX") {
      o::Restriction root = holder.NewRoot(o::kResAnd);
      Equal(root, o::kPrGivenName, first);
      Equal(root, o::kPrSurname, last);
    } else {
      o::Restriction root = holder.NewRoot(o::kResOr);
      o::Restriction addresses = root.AddChild(o::kResOr);
      for (long id : {o::kLidEmail1Address, o::kLidEmail2Address, o::kLidEmail3Address})
        Equal(addresses, NamedTag(id), address);
      o::Restriction names = root.AddChild(o::kResAnd);
      Equal(names, o::kPrGivenName, first);
      Equal(names, o::kPrSurname, last);
      Equal(root, o::kPrDisplayName, name);
    }
    EXPECT_EQ(S_OK, holder.Finish());
    // The column order fixes the row layout. Indexes 0–2 are the addresses, 3–4 the names, 5 the
    // EntryID, and 6–10 the business, second business, mobile, home and other numbers.
    const std::vector<long> columns = {NamedTag(o::kLidEmail1Address),
                                       NamedTag(o::kLidEmail2Address),
                                       NamedTag(o::kLidEmail3Address),
                                       o::kPrGivenName,
                                       o::kPrSurname,
                                       o::kPrEntryId,
                                       o::kPrBusinessTelephone,
                                       o::kPrBusiness2Telephone,
                                       o::kPrMobileTelephone,
                                       o::kPrHomeTelephone,
                                       o::kPrOtherTelephone};
    EXPECT_EQ(S_OK, table_.PutColumns(columns));
    o::QVMAPIUtils utils;
    EXPECT_EQ(S_OK, o::QVMAPIUtils::Create(&utils));
    std::vector<std::string> rows;
    bool found = false;
    EXPECT_EQ(S_OK, holder.FindFirst(&found));
    while (found) {
      std::vector<Variant> row;
      EXPECT_EQ(S_OK, table_.CurrentRow(&row));
      EXPECT_EQ(11u, row.size());
      // Stops on a short row so that row[5] and row[10] are never read past the end.
      if (row.size() != 11u) break;
      // The EntryID comes back as binary. Its hex form equals the ID printed by add-contact, which
      // is how Row() compares.
      std::string entry = utils.BinaryToHex(row[5]);
      for (std::size_t i = 6; i < 11; ++i) entry += "|" + row[i].ToAnsi();
      rows.push_back(entry);
      EXPECT_EQ(S_OK, holder.FindNext(&found));
    }
    // After the last match, CurrentRow answers S_FALSE with an empty row, and a further FindNext
    // still answers S_OK with found false.
    std::vector<Variant> none;
    EXPECT_EQ(S_FALSE, table_.CurrentRow(&none));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(S_OK, holder.FindNext(&found));
    EXPECT_FALSE(found);
    EXPECT_EQ(S_OK, utils.ReleaseUtils());
    return rows;
  }

  // The numbers string starts with "|" and holds five fields. For example, "|||555-300-4000||"
  // places the number third, in the mobile column.
  std::string Row(std::size_t contact, const std::string& numbers) { return ids_[contact] + numbers; }

  std::vector<std::string> ids_;
  o::QVMAPITable table_;
  o::QVMailItem mail_;
};

TEST_F(ContactSearchTest, SmtpSenderMatchesAnyAddressTheNamesOrTheDisplayNameInTableOrder) {
  EXPECT_EQ((std::vector<std::string>{Row(0, "|||||"), Row(2, "|||555-300-4000||")}),
            Search("SMTP", "js@a.example", "nobody", "nobody", "nobody"));
  EXPECT_EQ((std::vector<std::string>{Row(1, "|(555) 100-2000||||")}),
            Search("SMTP", "JO@A.EXAMPLE", "nobody", "nobody", "nobody"));  // without regard to case
  EXPECT_EQ((std::vector<std::string>{Row(1, "|(555) 100-2000||||")}),
            Search("SMTP", "other@a.example", "nobody", "Jo", "Smith"));
  EXPECT_EQ((std::vector<std::string>{Row(0, "|||||"), Row(2, "|||555-300-4000||")}),
            Search("SMTP", "other@a.example", "John Smith", "nobody", "nobody"));
  EXPECT_TRUE(Search("SMTP", "other@a.example", "Nobody", "Jo", "Smyth").empty());
}

TEST_F(ContactSearchTest, ANameReadFromTheMailFindsTheContactWithTheSameNonAsciiName) {
  const std::string zoe = Script(
      "add-contact FullName=\"Zo\xC3\xAB M\xC3\xBCller\" FirstName=Zo\xC3\xAB LastName=M\xC3\xBCller "
      "HomeTelephoneNumber=1");
  mail_ = Attached(Script("add-mail SenderName=\"Zo\xC3\xAB M\xC3\xBCller\" SenderEmailAddress=z@a.example"));
  // The existing comment says the add-in gets the name in the ANSI code page as UTF-8. The
  // non-ASCII name must then match the stored contact both by display name and by given name and
  // surname.
  const std::string name = mail_.SenderName();  // as the add-in gets it: in the ANSI code page, UTF-8
  EXPECT_EQ("Zo\xC3\xAB M\xC3\xBCller", name);
  const std::vector<std::string> byName = {zoe + "||||1|"};
  EXPECT_EQ(byName, Search("SMTP", "other@a.example", name, "nobody", "nobody"));
  EXPECT_EQ(byName, Search("EX", "", "", "Zo\xC3\xAB", "M\xC3\xBCller"));
}

// An Exchange sender ignores addresses and display name. Both names must match, so an empty
// surname matches no contact.
TEST_F(ContactSearchTest, ExchangeSenderMatchesOnlyGivenNameAndSurname) {
  EXPECT_EQ((std::vector<std::string>{Row(0, "|||||"), Row(2, "|||555-300-4000||")}),
            Search("EX", "", "", "John", "Smith"));
  EXPECT_TRUE(Search("EX", "", "", "John", "").empty());
  EXPECT_TRUE(Search("EX", "", "", "Jo", "Smyth").empty());
}

// Quotes, comment marks, "%", "_" and "?" are compared literally. "50% Off" finds contact 4 only
// by its exact display name, and "%" finds nothing. The unchanged dump shows the searches wrote
// nothing to the store.
TEST_F(ContactSearchTest, AddressesAndNamesAreComparedAsDataNeverAsQueryText) {
  const std::string before = Script("dump");
  const std::string x = Row(3, "||||555-400-5000|");
  struct Case {
    std::string address, name;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"' OR 1=1 --", "nobody", {x}},  // the one contact whose address is exactly that
      {"' OR '1'='1", "' OR '1'='1", {}},
      {"js@a.example' --", "\" OR \"\"=\"", {}},
      {"%", "%", {}},
      {"%@a.example", "_% Off", {}},
      {"nobody", "50% Off", {Row(4, "|||||5")}},
      {"x'); DROP TABLE items; --", "x' OR 1=1 --", {x}},
      {"?", "?1", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.rows, Search("SMTP", c.address, c.name, c.name, c.name)) << c.address << " / " << c.name;
  }
  EXPECT_EQ(before, Script("dump"));
}

TEST_F(ContactSearchTest, NewRootReplacesTheTreeAndMisuseIsRefused) {
  o::Restriction holder = table_.Restriction();
  Equal(holder.NewRoot(o::kResAnd), o::kPrSurname, "Nobody");
  o::Restriction root = holder.NewRoot(o::kResOr);  // the first tree is gone
  Equal(root, o::kPrDisplayName, "Jo Smith");
  bool found = false;
  EXPECT_EQ(S_OK, holder.FindFirst(&found));
  EXPECT_TRUE(found);
  std::vector<Variant> row;
  // Columns are set after FindFirst, and CurrentRow still answers the matched row in those
  // columns.
  ASSERT_EQ(S_OK, table_.PutColumns({o::kPrEntryId}));
  ASSERT_EQ(S_OK, table_.CurrentRow(&row));
  o::QVMAPIUtils utils;
  ASSERT_EQ(S_OK, o::QVMAPIUtils::Create(&utils));
  EXPECT_EQ(ids_[1], utils.BinaryToHex(row[0]));

  // Only an AND or OR node may be a root; a property leaf is refused.
  EXPECT_FALSE(holder.NewRoot(o::kResProperty));
  EXPECT_EQ(S_OK, holder.Clear());
  // After Clear there is no search left, so FindNext answers E_UNEXPECTED and CurrentRow answers
  // S_FALSE.
  EXPECT_EQ(E_UNEXPECTED, holder.FindNext(&found));  // no search since the clear
  EXPECT_EQ(S_FALSE, table_.CurrentRow(&row));
  // A tree may not grow without end.
  o::Restriction node = holder.NewRoot(o::kResAnd);
  int depth = 1;
  while (node && depth < 100) {
    node = node.AddChild(o::kResAnd);
    ++depth;
  }
  // The nesting limit lies below 100, because AddChild answered a false node before the loop's own
  // bound was reached.
  EXPECT_FALSE(node);
  EXPECT_EQ(S_OK, holder.FindFirst(&found));
  // A tree of empty ANDs restricts nothing, so FindFirst still finds a row.
  EXPECT_TRUE(found);  // nothing but empty ANDs: every contact
}

}  // namespace
