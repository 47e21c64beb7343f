// The mail utility objects: a contact's e-mail addresses, restrictions over
// the contacts folder with the first row's columns, binary ids as hex.
#include "host_fixture.h"
#include "win32/safearray.h"

namespace {

namespace d = kt::outlook::dispid;
namespace u = kt::outlook::utildispid;
namespace o = kt::outlook;
using kt::com::Variant;

TEST_F(OutlookHostTest, ContactUtilityGivesAddressesTypesAndNamedTagAddresses) {
  const std::string id = Script(
      "add-contact FullName=Jo Email1Address=jo@a.example Email1AddressType=SMTP "
      "Email2Address=/o=Org/cn=jo Email2AddressType=EX Email2SmtpAddress=jo@b.example "
      "Email3AddressType=FAX Email3Address=\"Jo@+1 555\"");
  ComPtr<IDispatch> util = Create(o::kContactItemUtilProgId);
  Variant early;
  // Before a contact item is attached, the utility has nothing to read, so an address getter
  // answers E_UNEXPECTED instead of an empty value. The order the utility needs is therefore:
  // Create, then put kContactItem, then read.
  EXPECT_EQ(E_UNEXPECTED, kt::com::Invoke(util.Get(), u::kEmail1Address, DISPATCH_PROPERTYGET, &early));
  // Attaching the contact's dispatch pointer is the precondition for every getter below. The item
  // is looked up by the EntryID text that the script printed for add-contact.
  Put(util.Get(), u::kContactItem, Variant(ItemById(id).Get()));
  struct Case {
    DISPID dispid;
    const char* text;
  };
  // Each address slot reads back exactly as scripted, including the EX-type directory path in slot
  // 2 and the slot-3 text with '@', '+' and a space. This shows the utility passes addresses
  // through unparsed, whatever their type.
  for (const Case& c : {Case{u::kEmail1AddressType, "SMTP"}, Case{u::kEmail1Address, "jo@a.example"},
                        Case{u::kEmail2AddressType, "EX"}, Case{u::kEmail2Address, "/o=Org/cn=jo"},
                        Case{u::kEmail3AddressType, "FAX"}, Case{u::kEmail3Address, "Jo@+1 555"}}) {
    // Streaming the dispid in hex names the failing case in the test output.
    EXPECT_EQ(c.text, Get(util.Get(), c.dispid).ToAnsi()) << std::hex << c.dispid;
  }
  // The named tag for slot 2 answers the separate Email2SmtpAddress field, not the EX path that
  // kEmail2Address returned above.
  EXPECT_EQ("jo@b.example",
            Get(util.Get(), u::kPropertyByTag, {Variant(static_cast<int>(o::kPrEmail2Named))}).ToAnsi());
  // Slot 3 has no SMTP value scripted, yet the lookup must still answer a BSTR holding empty text.
  // The next two checks pin both the type and the text, so an error or VT_EMPTY would fail here.
  const Variant unset = Get(util.Get(), u::kPropertyByTag, {Variant(static_cast<int>(o::kPrEmail3Named))});
  EXPECT_EQ(VT_BSTR, unset.vt);
  EXPECT_EQ("", unset.ToAnsi());
  // An unknown tag comes back in-band as a VT_ERROR variant while the Get call itself succeeds.
  // That is how a caller tells "no such property" apart from an empty one.
  EXPECT_EQ(VT_ERROR, Get(util.Get(), u::kPropertyByTag, {Variant(0x12340003)}).vt);
}

// The fixture builds a table over one folder's Items holding three contacts. They exercise letter
// case, two spellings of one person's name, and quote and wildcard characters in the data.
class RestrictionTest : public OutlookHostTest {
 protected:
  void SetUp() override {
    OutlookHostTest::SetUp();
    ids_.push_back(
        Script("add-contact FullName=\"Jo Smith\" FirstName=Jo LastName=Smith CompanyName=Acme "
               "BusinessTelephoneNumber=\"(555) 100-2000\""));
    ids_.push_back(
        Script("add-contact FullName=\"Dr. Jo Q. Smith\" FirstName=Jo LastName=Smith "
               "CompanyName=Beta MobileTelephoneNumber=555-300-4000 OtherTelephoneNumber=5553004000"));
    ids_.push_back(
        Script("add-contact FullName=\"x' OR '1'='1\" CompanyName=\"%_\\\"--\" "
               "HomeTelephoneNumber=\"7*7\""));
    // This item has the same display name and company as ids_[0] but lives in Inbox. If a case
    // matched it, row[0] would not equal ids_[0], so these tests prove the table reads only its
    // source folder.
    Script("add-item IPM.Contact folder=Inbox FullName=\"Jo Smith\" CompanyName=Acme");  // another folder
    ComPtr<IDispatch> ns = Namespace();
    ComPtr<IDispatch> contacts = Get(ns.Get(), d::kGetDefaultFolder, {Variant(10)}).ToDispatch();
    table_ = Create(o::kMapiTableProgId);
    // The Items collection goes in as IUnknown. Another kind of object is refused as a source, as
    // the last test shows.
    Put(table_.Get(), u::kTableSource,
        Variant(static_cast<IUnknown*>(Get(contacts.Get(), d::kItems).ToDispatch().Get())));
    // The restriction is taken from the table, so the nodes added to it and its Apply and Restrict
    // calls act on this table's rows.
    restriction_ = Get(table_.Get(), u::kTableRestriction).ToDispatch();
    ASSERT_TRUE(restriction_);
  }

  // A leaf of `type` under `parent`.
  static void Leaf(IDispatch* parent, long type, long relation, long tag, const std::string& value) {
    // kRestrictionAddChild answers the new node; its relation, tag and value are then put one at a
    // time.
    ComPtr<IDispatch> leaf =
        Get(parent, u::kRestrictionAddChild, {Variant(static_cast<int>(type))}).ToDispatch();
    ASSERT_TRUE(leaf);
    Put(leaf.Get(), u::kLeafRelation, Variant(static_cast<int>(relation)));
    Put(leaf.Get(), u::kLeafPropTag, Variant(static_cast<int>(tag)));
    Put(leaf.Get(), u::kLeafValue, Variant(value));
  }
  // Unlike Leaf, this returns the child so further nodes can be added under it. A null child is
  // left for the caller to notice.
  static ComPtr<IDispatch> Node(IDispatch* parent, long type) {
    return Get(parent, u::kRestrictionAddChild, {Variant(static_cast<int>(type))}).ToDispatch();
  }

  // Restricts and answers the EntryID (as hex, through the utilities) and the
  // rest of the first row's columns, or nothing.
  std::vector<std::string> FirstRow(std::vector<long> tags) {
    // Apply, then Restrict(true), is the order used throughout. Restrict answers through `found`
    // whether any row matched, and the empty vector returned on no match is what the "-1" cases
    // compare against.
    EXPECT_EQ(S_OK, Call(restriction_.Get(), u::kRestrictionApply, {}));
    Variant found;
    EXPECT_EQ(S_OK, Call(restriction_.Get(), u::kRestrictionRestrict, {Variant(true)}, &found));
    if (!found.ToBool()) return {};
    // The columns are chosen on each call. The first row comes back in the same order as these
    // tags, so row[0] always belongs to the first tag asked for.
    SAFEARRAY* columns = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(tags.size()));
    for (LONG i = 0; i < static_cast<LONG>(tags.size()); ++i) {
      Variant tag(static_cast<int>(tags[static_cast<std::size_t>(i)]));
      // SafeArrayPutElement copies the variant into the array, so `tag` may go out of scope after
      // each pass.
      SafeArrayPutElement(columns, &i, &tag);
    }
    Put(table_.Get(), u::kTableColumns, Variant::Array(columns));
    Variant row = Get(table_.Get(), u::kTableFirstRow);
    EXPECT_EQ(VT_ARRAY | VT_VARIANT, row.vt);
    if (row.vt != (VT_ARRAY | VT_VARIANT)) return {};
    ComPtr<IDispatch> utils = Create(o::kMapiUtilsProgId);
    std::vector<std::string> values;
    for (LONG i = 0; i < static_cast<LONG>(tags.size()); ++i) {
      Variant value;
      SafeArrayGetElement(row.parray, &i, &value);
      // Binary columns such as EntryIDs arrive as byte arrays and are turned into hex by the
      // utilities object, so they compare directly with the script's EntryID text. Other columns
      // are compared as text.
      if (value.vt == (VT_ARRAY | VT_UI1)) {
        values.push_back(Get(utils.Get(), u::kBinaryToHex, {value}).ToAnsi());
      } else {
        values.push_back(value.ToAnsi());
      }
    }
    // Release is an explicit method on the utilities object and must succeed after each use.
    EXPECT_EQ(S_OK, Call(utils.Get(), u::kUtilsRelease, {}));
    return values;
  }

  std::vector<std::string> ids_;
  ComPtr<IDispatch> table_;
  ComPtr<IDispatch> restriction_;
};

TEST_F(RestrictionTest, NameAndCompanyFindTheContactByDisplayNameOrGivenAndSurname) {
  struct Case {
    std::string name, first, last, company;
    int found;  // index into ids_, -1 for none
  };
  // Each case feeds an OR of two branches: display name plus company, or given name plus surname
  // plus company. "Jo X. Smith" matches no display name but reaches ids_[1] through the second
  // branch, and "%" finds nothing, so it is compared literally.
  const Case cases[] = {
      {"Jo Smith", "Jo", "Smith", "Acme", 0},
      {"jo smith", "jo", "smith", "ACME", 0},          // without regard to case
      {"Dr. Jo Q. Smith", "Dr.", "Smith", "Beta", 1},  // by display name
      {"Jo X. Smith", "Jo", "Smith", "Beta", 1},       // by given name and surname
      {"Jo Smith", "Jo", "Smith", "Gamma", -1},        // wrong company
      {"x' OR '1'='1", "x'", "'1'='1", "%_\"--", 2},   // quotes and wildcards stay data
      {"x' OR '1'='1", "x'", "'1'='1", "%", -1},
  };
  for (const Case& c : cases) {
    // Clear runs before each case so that the tree built below is the only restriction applied.
    ASSERT_EQ(S_OK, Call(restriction_.Get(), u::kRestrictionClear, {}));
    ComPtr<IDispatch> either = Node(restriction_.Get(), o::kResOr);
    ComPtr<IDispatch> byName = Node(either.Get(), o::kResAnd);
    Leaf(byName.Get(), o::kResProperty, o::kRelEq, o::kPrDisplayName, c.name);
    Leaf(byName.Get(), o::kResProperty, o::kRelEq, o::kPrCompanyName, c.company);
    ComPtr<IDispatch> byParts = Node(either.Get(), o::kResAnd);
    Leaf(byParts.Get(), o::kResProperty, o::kRelEq, o::kPrGivenName, c.first);
    Leaf(byParts.Get(), o::kResProperty, o::kRelEq, o::kPrSurname, c.last);
    Leaf(byParts.Get(), o::kResProperty, o::kRelEq, o::kPrCompanyName, c.company);
    // The EntryID and the store's EntryID are both binary, so both return as hex text.
    const std::vector<std::string> row = FirstRow({o::kPrEntryId, o::kPrStoreEntryId});
    if (c.found < 0) {
      EXPECT_TRUE(row.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(2u, row.size()) << c.name;
    EXPECT_EQ(ids_[static_cast<std::size_t>(c.found)], row[0]) << c.name;
    // Every contact lives in the host's one store, so the second column equals its StoreId.
    EXPECT_EQ(state_->store().StoreId(), row[1]);
  }
}

TEST_F(RestrictionTest, NumberIsFoundAsSubstringOfTheFiveNumberFields) {
  const std::vector<long> numbers = {o::kPrBusinessTelephone, o::kPrBusiness2Telephone, o::kPrMobileTelephone,
                                     o::kPrHomeTelephone, o::kPrOtherTelephone};
  struct Case {
    std::string number;
    int found;
    std::vector<std::string> columns;  // the five numbers of the row found
  };
  // "5553004000" reaches ids_[1] only through OtherTelephone, because the mobile field's dashed
  // form does not contain it; both fields still come back in the row. "7*7" is found literally and
  // "7%" finds nothing, so neither '*' nor '%' acts as a wildcard.
  const Case cases[] = {
      {"100-2000", 0, {"(555) 100-2000", "", "", "", ""}},
      {"5553004000", 1, {"", "", "555-300-4000", "", "5553004000"}},
      {"7*7", 2, {"", "", "", "7*7", ""}},
      {"7%", -1, {}},
      {"999", -1, {}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(S_OK, Call(restriction_.Get(), u::kRestrictionClear, {}));
    ComPtr<IDispatch> any = Node(restriction_.Get(), o::kResOr);
    // One content leaf per number field, all under one OR and all doing a fuzzy substring match on
    // the same text, so a hit in any field selects the row.
    for (long tag : numbers) Leaf(any.Get(), o::kResContent, o::kFuzzySubstring, tag, c.number);
    std::vector<long> tags = {o::kPrEntryId, o::kPrStoreEntryId};
    tags.insert(tags.end(), numbers.begin(), numbers.end());
    const std::vector<std::string> row = FirstRow(tags);
    if (c.found < 0) {
      EXPECT_TRUE(row.empty()) << c.number;
      continue;
    }
    // Two id columns plus five number fields make seven. From index 2 the columns follow the order
    // of `numbers`, and unset fields read as "".
    ASSERT_EQ(7u, row.size()) << c.number;
    EXPECT_EQ(ids_[static_cast<std::size_t>(c.found)], row[0]);
    EXPECT_EQ(c.columns, std::vector<std::string>(row.begin() + 2, row.end())) << c.number;
  }
}

TEST_F(RestrictionTest, BadRestrictionTypesAndSourcesAreRefused) {
  Variant node;
  // Node type 2 is refused as a child of the root restriction.
  EXPECT_EQ(E_INVALIDARG, Call(restriction_.Get(), u::kRestrictionAddChild, {Variant(2)}, &node));
  ComPtr<IDispatch> other = Create(o::kMapiTableProgId);
  // A utilities object is not an Items collection, so it is refused as a table source and `other`
  // stays without a source.
  EXPECT_EQ(E_INVALIDARG,
            kt::com::Invoke(other.Get(), u::kTableSource, DISPATCH_PROPERTYPUT, nullptr,
                            {Variant(static_cast<IUnknown*>(Create(o::kMapiUtilsProgId).Get()))}));
  ComPtr<IDispatch> unset = Get(other.Get(), u::kTableRestriction).ToDispatch();
  // A sourceless table still hands out its restriction, but restricting answers E_UNEXPECTED and
  // the first row is an empty variant rather than an error.
  EXPECT_EQ(E_UNEXPECTED, Call(unset.Get(), u::kRestrictionRestrict, {Variant(true)}));
  EXPECT_TRUE(Get(other.Get(), u::kTableFirstRow).IsEmpty());
}

}  // namespace
