// The mail utility objects beside the object model: "qvoxh32.QVContactItem"
// (a contact's e-mail addresses and its properties by MAPI tag),
// "qvoxh32.QVMailItem" (a mail's sender, recipients, properties, named
// property tags, folder and texts), "qvoxh32.QVMAPITable" (a restriction over
// a folder's items, walked row by row, with the columns of a row) and
// "qvoxh32.QVMAPIUtils" (binary identifiers as hex text). Binary properties
// travel as VT_ARRAY | VT_UI1.
#include <algorithm>
#include <cctype>
#include <optional>

#include "Automation.h"
#include "ItemFields.h"
#include "OutlookObjects.h"
#include "Restriction.h"
#include "com/variant_value.h"
#include "outlook/dispids.h"
#include "win32/safearray.h"

namespace kt::outlookhost {

namespace {
namespace u = kt::outlook::utildispid;
using kt::com::DispArgs;

// GetNamedPropertyTag returns this as the call's HRESULT, so that call fails, while ReturnProperty
// stores it as a VT_ERROR value inside a successful call.
constexpr HRESULT kMapiNotFound = static_cast<HRESULT>(0x8004010F);
constexpr long kBinaryType = 0x0102;

// The low 16 bits of a tag are its type: 0x12340102 is binary, while the tags Str builds end in
// 0x001E and are not.
bool IsBinaryTag(long tag) { return (tag & 0xFFFF) == kBinaryType; }

// A hex identifier as a byte array value.
HRESULT ReturnBinary(VARIANT* result, const std::string& hex) {
  std::vector<unsigned char> bytes;
  // Hex text that FromHex cannot read fails the whole call with E_FAIL.
  if (!FromHex(hex, &bytes)) return E_FAIL;
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  if (!array) return E_OUTOFMEMORY;
  void* data = nullptr;
  if (SUCCEEDED(SafeArrayAccessData(array, &data))) {
    std::copy(bytes.begin(), bytes.end(), static_cast<unsigned char*>(data));
    SafeArrayUnaccessData(array);
  }
  // The result takes ownership of the zero-based array; its element count is the number of decoded
  // bytes.
  result->vt = VT_ARRAY | VT_UI1;
  result->parray = array;
  return S_OK;
}

// The value of one property of an item, as the utility objects answer it:
// binaries as byte arrays, known text properties as text (empty when unset),
// anything else as the MAPI "not found" error.
HRESULT ReturnProperty(VARIANT* result, const ItemRecord& item, long tag, const std::string& storeId) {
  std::string text;
  // PropertyText, given the tag and the store id, decides whether the item has the property and
  // gives its text.
  const bool has = PropertyText(item, tag, storeId, &text);
  // A binary tag with no value falls through to "not found". A text tag known to the field table
  // answers empty text even when unset, so only unknown text tags are "not found".
  if (IsBinaryTag(tag)) {
    if (has) return ReturnBinary(result, text);
  } else if (has || FindFieldByTag(tag)) {
    return ReturnText(result, text);
  }
  // The call still succeeds, so a table row built from many columns gets one VT_ERROR cell instead
  // of failing as a whole.
  result->vt = VT_ERROR;
  result->scode = kMapiNotFound;
  return S_OK;
}

// Registers a member that takes one value, whether it is called as a put or as a method.
void Setter(kt::com::DispatchTable& table, std::string_view name, DISPID dispid,
            const std::function<HRESULT(const DispArgs&)>& set) {
  // The same name and dispid are registered both as a one-argument method and as a put-only
  // property (no getter), so both call forms reach `set` with the value as argument 0.
  table.Method(name, dispid, 1, 1, [set](const DispArgs& a, VARIANT*) { return set(a); });
  table.Property(name, dispid, {}, [set](const DispArgs&, const VARIANT& value) {
    PutValue put(value);
    return set(put.args());
  });
}

class ContactItemUtil : public kt::com::DispatchObject<IDispatch> {
 public:
  explicit ContactItemUtil(StatePtr state) : state_(std::move(state)) {
    Setter(Members(), "Item", u::kContactItem, [this](const DispArgs& a) {
      ComPtr<IDispatch> contact;
      if (HRESULT hr = a.GetDispatch(0, &contact); FAILED(hr)) return hr;
      // A fresh copy is loaded by EntryID, so changes not yet saved in an open item window are not
      // seen here, unlike MailItemUtil, which goes through RecordOf; when LoadItem finds nothing,
      // the call fails with E_INVALIDARG.
      item_ = state_->LoadItem(EntryIdOf(contact.Get()));
      return item_ ? S_OK : E_INVALIDARG;
    });
    // For each of the six ids, the loop keeps the contact-kind field with that dispid and
    // registers a getter that reads the record's field by that field's name.
    for (DISPID id : {u::kEmail1AddressType, u::kEmail1Address, u::kEmail2AddressType, u::kEmail2Address,
                      u::kEmail3AddressType, u::kEmail3Address}) {
      const ItemField* field = nullptr;
      for (const ItemField& f : ItemFields()) {
        if (f.dispid == id && (f.kinds & kContactKind)) field = &f;
      }
      Members().Property(field->name, id, [this, field](const DispArgs&, VARIANT* r) {
        // Until Item has been set, every reader answers E_UNEXPECTED.
        if (!item_) return E_UNEXPECTED;
        return ReturnText(r, item_->Field(field->name));
      });
    }
    MethodOrGet(Members(), "Property", u::kPropertyByTag, 1, 1, [this](const DispArgs& a, VARIANT* r) {
      LONG tag = 0;
      if (HRESULT hr = a.GetLong(0, &tag); FAILED(hr)) return hr;
      if (!item_) return E_UNEXPECTED;
      return ReturnProperty(r, *item_, tag, state_->store().StoreId());
    });
  }

 private:
  StatePtr state_;
  std::shared_ptr<ItemRecord> item_;
};

// The live record of an item object a caller hands over: the record of the
// item window that shows it (with the changes not saved yet), else a fresh
// copy from the store by its EntryID; null when it is none of the host's items.
std::shared_ptr<ItemRecord> RecordOf(HostState& state, IDispatch* object) {
  if (!object) return nullptr;
  ComPtr<IUnknown> identity;
  // Comparing IUnknown pointers is COM's identity test: two different IDispatch pointers to one
  // object compare equal here, and this yields the window's live record with its unsaved changes.
  object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.GetAddressOf()));
  for (const InspectorState& inspector : state.inspectors()) {
    if (!inspector.itemObject) continue;
    ComPtr<IUnknown> shown;
    inspector.itemObject->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(shown.GetAddressOf()));
    if (shown && shown.Get() == identity.Get()) return inspector.item;
  }
  std::string entryId = EntryIdOf(object);
  if (entryId.empty()) return nullptr;
  // Stored EntryIDs are upper-case hex, so a lower-case EntryID from the caller still matches.
  std::transform(entryId.begin(), entryId.end(), entryId.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // A second object for an item that an open window shows still gets that window's record rather
  // than a stale copy.
  for (const InspectorState& inspector : state.inspectors()) {
    if (inspector.item->entryId == entryId) return inspector.item;
  }
  return state.LoadItem(entryId);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  // Lengths are checked first, so std::equal never reads past the end of b; case is folded one
  // byte at a time.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// One recipient of a mail, or the mail's sender (who has an address only).
class AddressObject : public kt::com::DispatchObject<IDispatch> {
 public:
  // Name and address are captured by copy, so an object keeps the values it was made with; the
  // sender is made with withName false and so has Address only.
  AddressObject(std::string name, std::string address, bool withName) {
    if (withName) {
      Members().Property("Name", u::kRecipientName,
                         [name](const DispArgs&, VARIANT* r) { return ReturnText(r, name); });
    }
    Members().Property("Address", u::kRecipientAddress,
                       [address](const DispArgs&, VARIANT* r) { return ReturnText(r, address); });
  }
};

// A mail's recipients as they are when asked.
class RecipientsObject : public kt::com::DispatchObject<IDispatch> {
 public:
  explicit RecipientsObject(std::shared_ptr<ItemRecord> mail) : mail_(std::move(mail)) {
    MethodOrGet(Members(), "Item", u::kRecipientsItem, 1, 1, [this](const DispArgs& a, VARIANT* r) {
      LONG index = 0;
      if (HRESULT hr = a.GetLong(0, &index); FAILED(hr)) return hr;
      // The index is 1-based, and the record is read at each call: 0, or anything past the current
      // count, gives DISP_E_BADINDEX.
      if (index < 1 || static_cast<std::size_t>(index) > mail_->recipients.size()) return DISP_E_BADINDEX;
      const Recipient& recipient = mail_->recipients[static_cast<std::size_t>(index) - 1];
      return ReturnObject(r, kt::com::Make<AddressObject>(recipient.name, recipient.address, true).Get());
    });
  }

 private:
  std::shared_ptr<ItemRecord> mail_;
};

class MailItemUtil : public kt::com::DispatchObject<IDispatch> {
 public:
  explicit MailItemUtil(StatePtr state) : state_(std::move(state)) {
    Setter(Members(), "Item", u::kMailAttach, [this](const DispArgs& a) {
      ComPtr<IDispatch> mail;
      if (HRESULT hr = a.GetDispatch(0, &mail); FAILED(hr)) return hr;
      std::shared_ptr<ItemRecord> record = RecordOf(*state_, mail.Get());
      // Rejects objects that are not the host's items or whose class does not start with
      // "IPM.Note"; a failed set keeps the mail set before.
      if (!record || KindOfClass(record->messageClass) != kMailKind) return E_INVALIDARG;
      mail_ = std::move(record);
      return S_OK;
    });
    MethodOrGet(Members(), "Property", u::kMailProperty, 1, 1, [this](const DispArgs& a, VARIANT* r) {
      LONG tag = 0;
      if (HRESULT hr = a.GetLong(0, &tag); FAILED(hr)) return hr;
      if (!mail_) return E_UNEXPECTED;
      return ReturnProperty(r, *mail_, tag, state_->store().StoreId());
    });
    Members().Method("GetNamedPropertyTag", u::kMailNamedPropertyTag, 2, 2,
                     [](const DispArgs& a, VARIANT* r) { return NamedTag(a, r); });
    Text("RTFBody", u::kMailRtfText, "RTFBody");
    Text("Body", u::kMailPlainText, "Body");
    Text("HTMLBody", u::kMailHtmlText, "HTMLBody");
    Text("SenderName", u::kMailSenderName, "SenderName");
    Members().Property("Recipients", u::kMailRecipients, [this](const DispArgs&, VARIANT* r) {
      if (!mail_) return E_UNEXPECTED;
      return ReturnObject(r, kt::com::Make<RecipientsObject>(mail_).Get());
    });
    Members().Property("Sender", u::kMailSender, [this](const DispArgs&, VARIANT* r) {
      if (!mail_) return E_UNEXPECTED;
      const std::string address = mail_->Field("SenderEmailAddress");
      // A null object is returned only when both the address and the name are empty; a sender with
      // a name but no address gives an object whose Address is empty.
      if (address.empty() && mail_->Field("SenderName").empty()) return ReturnObject(r, nullptr);
      return ReturnObject(r, kt::com::Make<AddressObject>(std::string(), address, false).Get());
    });
    // The folder that holds the mail; an unsaved mail's is the one it will be saved into.
    Members().Property("Parent", kt::outlook::dispid::kParent, [this](const DispArgs&, VARIANT* r) {
      if (!mail_) return E_UNEXPECTED;
      const std::int64_t folder = mail_->folder ? mail_->folder : state_->FolderForClass(mail_->messageClass);
      // When neither the record nor FolderForClass gives a folder (0), Parent answers a null
      // object.
      return ReturnObject(r, folder ? NewFolder(state_, folder).Get() : nullptr);
    });
  }

 private:
  void Text(std::string_view name, DISPID dispid, std::string field) {
    // The field name is moved into the capture, so each member reads its own field; an unset field
    // reads as empty text.
    Members().Property(name, dispid, [this, field = std::move(field)](const DispArgs&, VARIANT* r) {
      if (!mail_) return E_UNEXPECTED;
      return ReturnText(r, mail_->Field(field));
    });
  }

  // The tag of a named property: of the address property set only, and only
  // for the properties the store has (a contact's addresses and their types).
  static HRESULT NamedTag(const DispArgs& a, VARIANT* r) {
    std::string set;
    LONG id = 0;
    if (HRESULT hr = ArgText(a, 0, &set); FAILED(hr)) return hr;
    if (HRESULT hr = a.GetLong(1, &id); FAILED(hr)) return hr;
    // Any other property set, or an id outside 0x8000 to 0xFFFF, fails the call with
    // kMapiNotFound.
    if (!EqualNoCase(set, kt::outlook::kPsetidAddress) || id < 0x8000 || id > 0xFFFF) return kMapiNotFound;
    for (const ItemField& field : ItemFields()) {
      // The tag's upper 16 bits are its id, so id 0x8083 finds Email1Address first in table order
      // and answers its tag, 0x8083001E, as a LONG.
      if (field.tag != 0 && (static_cast<std::uint32_t>(field.tag) >> 16) == static_cast<std::uint32_t>(id) &&
          (field.kinds & kContactKind)) {
        return ReturnLong(r, field.tag);
      }
    }
    return kMapiNotFound;
  }

  StatePtr state_;
  std::shared_ptr<ItemRecord> mail_;
};

// What a table and its restriction objects share.
struct TableState {
  // Zero until Source is set; searches made before that fail with E_UNEXPECTED.
  std::int64_t folder = 0;
  std::vector<long> columns;
  // The restriction's roots, all of which must be met.
  std::shared_ptr<RestrictionNode> root = std::make_shared<RestrictionNode>();
  // The rows found by the last search, and the one the cursor is on.
  std::vector<ItemRecord> rows;
  bool searched = false;
  std::size_t cursor = 0;

  // Called on every change to the source or the restriction, so stale rows are never answered
  // after the query has changed.
  void Forget() {
    rows.clear();
    searched = false;
    cursor = 0;
  }
  // Null before any search and once the cursor has moved past the last row.
  const ItemRecord* CurrentRow() const { return searched && cursor < rows.size() ? &rows[cursor] : nullptr; }
};

// Adds a node of the kind in argument 0 under `parent` and answers its object.
HRESULT AddNode(const std::shared_ptr<RestrictionNode>& parent, const DispArgs& a, VARIANT* r);

// An AND or OR node (which takes children) or a leaf (which takes a relation
// or fuzzy level, a property tag and a value).
class NodeObject : public kt::com::DispatchObject<IDispatch> {
 public:
  explicit NodeObject(std::shared_ptr<RestrictionNode> node) : node_(std::move(node)) {
    // AND and OR nodes get only Add; leaves get only the three setters, so calling Add on a leaf
    // finds no member.
    if (node_->type == kResAnd || node_->type == kResOr) {
      Members().Method("Add", u::kRestrictionAddChild, 1, 1,
                       [this](const DispArgs& a, VARIANT* r) { return AddNode(node_, a, r); });
      return;
    }
    Setter(Members(), "Relation", u::kLeafRelation,
           [this](const DispArgs& a) { return SetLong(a, &node_->relation); });
    Setter(Members(), "PropTag", u::kLeafPropTag,
           [this](const DispArgs& a) { return SetLong(a, &node_->tag); });
    Setter(Members(), "Value", u::kLeafValue,
           [this](const DispArgs& a) { return ArgText(a, 0, &node_->value); });
  }

 private:
  static HRESULT SetLong(const DispArgs& a, long* out) {
    LONG value = 0;
    HRESULT hr = a.GetLong(0, &value);
    // The field is changed only when argument 0 reads as a long.
    if (SUCCEEDED(hr)) *out = value;
    return hr;
  }

  std::shared_ptr<RestrictionNode> node_;
};

HRESULT AddNode(const std::shared_ptr<RestrictionNode>& parent, const DispArgs& a, VARIANT* r) {
  LONG type = 0;
  if (HRESULT hr = a.GetLong(0, &type); FAILED(hr)) return hr;
  // A child is one level deeper than its parent, so nesting stops once a parent has reached
  // kMaxRestrictionDepth; unknown types are refused.
  if (!IsRestrictionType(type) || parent->depth >= kMaxRestrictionDepth) return E_INVALIDARG;
  auto child = std::make_shared<RestrictionNode>();
  child->type = type;
  child->depth = parent->depth + 1;
  // Children are kept in the order they were added, and the node object shares the node, so
  // setters called later change the tree that the next search reads.
  parent->children.push_back(child);
  return ReturnObject(r, kt::com::Make<NodeObject>(child).Get());
}

// The table's restriction: its tree (roots added below an implicit AND, or
// one new root), and the search over the table's folder.
class RestrictionObject : public kt::com::DispatchObject<IDispatch> {
 public:
  RestrictionObject(StatePtr state, std::shared_ptr<TableState> table)
      : state_(std::move(state)), table_(std::move(table)) {
    Members().Method("Clear", u::kRestrictionClear, 0, 0, [this](const DispArgs&, VARIANT*) {
      table_->root->children.clear();
      table_->Forget();
      return S_OK;
    });
    Members().Method("Add", u::kRestrictionAddChild, 1, 1,
                     [this](const DispArgs& a, VARIANT* r) { return AddNode(table_->root, a, r); });
    Members().Method("NewRoot", u::kRestrictionNewRoot, 1, 1, [this](const DispArgs& a, VARIANT* r) {
      LONG kind = 0;
      if (HRESULT hr = a.GetLong(0, &kind); FAILED(hr)) return hr;
      // Argument 0 is checked here and then read again by AddNode as the node type, so the new AND
      // or OR node becomes the only child of the implicit root.
      if (kind != kResAnd && kind != kResOr) return E_INVALIDARG;
      table_->root->children.clear();
      table_->Forget();
      return AddNode(table_->root, a, r);
    });
    // Apply and Finish succeed without doing anything; the search itself runs in Restrict and
    // FindFirst.
    const auto complete = [](const DispArgs&, VARIANT*) { return S_OK; };
    Members().Method("Apply", u::kRestrictionApply, 0, 0, complete);
    Members().Method("Finish", u::kRestrictionFinish, 0, 0, complete);
    const auto findFirst = [this](const DispArgs&, VARIANT* r) {
      table_->Forget();
      if (table_->folder == 0) return E_UNEXPECTED;
      // The filter is built from the whole tree at call time. If the store search fails, the call
      // answers E_FAIL and the table stays unsearched; otherwise it answers whether any row
      // matched, and the cursor is on the first.
      if (!state_->store().ItemsMatching(table_->folder, FilterOf(*table_->root, state_->store().StoreId()),
                                         &table_->rows)) {
        return E_FAIL;
      }
      table_->searched = true;
      return ReturnBool(r, !table_->rows.empty());
    };
    Members().Method("Restrict", u::kRestrictionRestrict, 0, 1, findFirst);
    Members().Method("FindFirst", u::kRestrictionFindFirst, 0, 1, findFirst);
    Members().Method("FindNext", u::kRestrictionFindNext, 0, 1, [this](const DispArgs&, VARIANT* r) {
      if (!table_->searched) return E_UNEXPECTED;
      // With two rows: FindFirst answers true with the cursor at 0, the next FindNext true at 1,
      // then false at 2; further calls stay at 2 and keep answering false.
      if (table_->cursor < table_->rows.size()) ++table_->cursor;
      return ReturnBool(r, table_->cursor < table_->rows.size());
    });
  }

 private:
  StatePtr state_;
  std::shared_ptr<TableState> table_;
};

class MapiTable : public kt::com::DispatchObject<IDispatch> {
 public:
  explicit MapiTable(StatePtr state) : state_(std::move(state)), table_(std::make_shared<TableState>()) {
    Setter(Members(), "Source", u::kTableSource, [this](const DispArgs& a) {
      ComPtr<IUnknown> source;
      if (HRESULT hr = a.GetUnknown(0, &source); FAILED(hr)) return hr;
      ComPtr<IDispatch> items;
      // Any object is accepted as long as it gives IDispatch; FolderOfItems then resolves it to a
      // folder row.
      if (!source || FAILED(source->QueryInterface(items.GetAddressOf()))) return E_INVALIDARG;
      table_->folder = FolderOfItems(*state_, items.Get());
      table_->Forget();
      // The earlier search is forgotten even when the new source is refused; a source of no known
      // folder leaves the folder at 0 and answers E_INVALIDARG.
      return table_->folder ? S_OK : E_INVALIDARG;
    });
    Setter(Members(), "Columns", u::kTableColumns, [this](const DispArgs& a) { return SetColumns(a); });
    MethodOrGet(Members(), "Restriction", u::kTableRestriction, 0, 0, [this](const DispArgs&, VARIANT* r) {
      // Made once and kept, so every Restriction call answers the same object, which shares this
      // table's state.
      if (!restriction_) restriction_ = kt::com::Make<RestrictionObject>(state_, table_);
      return ReturnObject(r, restriction_.Get());
    });
    MethodOrGet(Members(), "FirstRow", u::kTableFirstRow, 0, 0, [this](const DispArgs&, VARIANT* r) {
      // FirstRow ignores the cursor and answers the first row of the last search; before a search
      // there are no rows.
      if (table_->rows.empty()) return S_OK;  // no row: an empty value
      return ReturnRow(table_->rows.front(), r);
    });
    MethodOrGet(Members(), "CurrentRow", u::kTableCurrentRow, 0, 0, [this](const DispArgs&, VARIANT* r) {
      const ItemRecord* row = table_->CurrentRow();
      return row ? ReturnRow(*row, r) : S_OK;  // no row: an empty value
    });
  }

 private:
  HRESULT SetColumns(const DispArgs& a) {
    SAFEARRAY* array = nullptr;
    if (HRESULT hr = a.GetArray(0, &array); FAILED(hr)) return hr;
    VARTYPE vt = VT_EMPTY;
    LONG low = 0, high = -1;
    // Only a one-dimensional array's bounds are read; a VT_I4 array is read directly, and a
    // VT_VARIANT array element by element with each element coerced to a long.
    if (FAILED(SafeArrayGetVartype(array, &vt)) || FAILED(SafeArrayGetLBound(array, 1, &low)) ||
        FAILED(SafeArrayGetUBound(array, 1, &high))) {
      return DISP_E_TYPEMISMATCH;
    }
    std::vector<long> columns;
    for (LONG i = low; i <= high; ++i) {
      if (vt == VT_I4) {
        LONG tag = 0;
        if (FAILED(SafeArrayGetElement(array, &i, &tag))) return DISP_E_TYPEMISMATCH;
        columns.push_back(tag);
      } else if (vt == VT_VARIANT) {
        kt::com::Variant tag;
        if (FAILED(SafeArrayGetElement(array, &i, &tag)) || FAILED(tag.ChangeType(VT_I4))) {
          return DISP_E_TYPEMISMATCH;
        }
        columns.push_back(tag.lVal);
      } else {
        return DISP_E_TYPEMISMATCH;
      }
    }
    // Columns are replaced only after every element has been read, so a bad array leaves the
    // earlier columns in place; an empty array gives no columns.
    table_->columns = std::move(columns);
    return S_OK;
  }

  HRESULT ReturnRow(const ItemRecord& row, VARIANT* r) {
    // One VARIANT per column, in column order; each cell is built by ReturnProperty from the row
    // copy.
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(table_->columns.size()));
    if (!array) return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < table_->columns.size(); ++i) {
      kt::com::Variant value;
      if (HRESULT hr = ReturnProperty(&value, row, table_->columns[i], state_->store().StoreId());
          FAILED(hr)) {
        SafeArrayDestroy(array);
        return hr;
      }
      LONG index = static_cast<LONG>(i);
      // SafeArrayPutElement copies the VARIANT into the array, so the local value can be freed
      // when the loop iteration ends.
      SafeArrayPutElement(array, &index, &value);
    }
    r->vt = VT_ARRAY | VT_VARIANT;
    r->parray = array;
    return S_OK;
  }

  StatePtr state_;
  std::shared_ptr<TableState> table_;
  ComPtr<IDispatch> restriction_;
};

class MapiUtils : public kt::com::DispatchObject<IDispatch> {
 public:
  MapiUtils() {
    Members().Method("HrBinToHex", u::kBinaryToHex, 1, 1, [](const DispArgs& a, VARIANT* r) {
      SAFEARRAY* array = nullptr;
      if (HRESULT hr = a.GetArray(0, &array); FAILED(hr)) return hr;
      VARTYPE vt = VT_EMPTY;
      LONG low = 0, high = -1;
      // Only byte arrays are accepted; any other element type gives DISP_E_TYPEMISMATCH.
      if (FAILED(SafeArrayGetVartype(array, &vt)) || vt != VT_UI1 ||
          FAILED(SafeArrayGetLBound(array, 1, &low)) || FAILED(SafeArrayGetUBound(array, 1, &high))) {
        return DISP_E_TYPEMISMATCH;
      }
      void* data = nullptr;
      if (FAILED(SafeArrayAccessData(array, &data))) return E_FAIL;
      const std::string hex =
          ToHex(static_cast<const unsigned char*>(data), static_cast<std::size_t>(high - low + 1));
      SafeArrayUnaccessData(array);
      return ReturnText(r, hex);
    });
    // Release does nothing and always succeeds.
    Members().Method("Release", u::kUtilsRelease, 0, 0, [](const DispArgs&, VARIANT*) { return S_OK; });
  }
};

}  // namespace

// Each call makes a new object with its own state, so two tables never share a restriction or a
// cursor.
ComPtr<IDispatch> NewContactItemUtil(StatePtr state) {
  return kt::com::Make<ContactItemUtil>(std::move(state));
}
ComPtr<IDispatch> NewMailItemUtil(StatePtr state) { return kt::com::Make<MailItemUtil>(std::move(state)); }
ComPtr<IDispatch> NewMapiTable(StatePtr state) { return kt::com::Make<MapiTable>(std::move(state)); }
ComPtr<IDispatch> NewMapiUtils() { return kt::com::Make<MapiUtils>(); }

}  // namespace kt::outlookhost
