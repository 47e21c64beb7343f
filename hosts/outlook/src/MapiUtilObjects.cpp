// The mail utility objects beside the object model: "qvoxh32.QVContactItem"
// (a contact's e-mail addresses and its properties by MAPI tag),
// "qvoxh32.QVMAPITable" (a restriction over a folder's items and the columns
// of the first matching row) and "qvoxh32.QVMAPIUtils" (binary identifiers as
// hex text). Binary properties travel as VT_ARRAY | VT_UI1.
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

constexpr HRESULT kMapiNotFound = static_cast<HRESULT>(0x8004010F);
constexpr long kBinaryType = 0x0102;

bool IsBinaryTag(long tag) { return (tag & 0xFFFF) == kBinaryType; }

// A hex identifier as a byte array value.
HRESULT ReturnBinary(VARIANT* result, const std::string& hex) {
  std::vector<unsigned char> bytes;
  if (!FromHex(hex, &bytes)) return E_FAIL;
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  if (!array) return E_OUTOFMEMORY;
  void* data = nullptr;
  if (SUCCEEDED(SafeArrayAccessData(array, &data))) {
    std::copy(bytes.begin(), bytes.end(), static_cast<unsigned char*>(data));
    SafeArrayUnaccessData(array);
  }
  result->vt = VT_ARRAY | VT_UI1;
  result->parray = array;
  return S_OK;
}

// The value of one property of an item, as the utility objects answer it:
// binaries as byte arrays, known text properties as text (empty when unset),
// anything else as the MAPI "not found" error.
HRESULT ReturnProperty(VARIANT* result, const ItemRecord& item, long tag, const std::string& storeId) {
  std::string text;
  const bool has = PropertyText(item, tag, storeId, &text);
  if (IsBinaryTag(tag)) {
    if (has) return ReturnBinary(result, text);
  } else if (has || FindFieldByTag(tag)) {
    return ReturnText(result, text);
  }
  result->vt = VT_ERROR;
  result->scode = kMapiNotFound;
  return S_OK;
}

// Registers a member that takes one value, whether it is called as a put or as a method.
void Setter(kt::com::DispatchTable& table, std::string_view name, DISPID dispid,
            const std::function<HRESULT(const DispArgs&)>& set) {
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
      item_ = state_->LoadItem(EntryIdOf(contact.Get()));
      return item_ ? S_OK : E_INVALIDARG;
    });
    for (DISPID id : {u::kEmail1AddressType, u::kEmail1Address, u::kEmail2AddressType, u::kEmail2Address,
                      u::kEmail3AddressType, u::kEmail3Address}) {
      const ItemField* field = nullptr;
      for (const ItemField& f : ItemFields()) {
        if (f.dispid == id && (f.kinds & kContactKind)) field = &f;
      }
      Members().Property(field->name, id, [this, field](const DispArgs&, VARIANT* r) {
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

// What a table and its restriction objects share.
struct TableState {
  std::int64_t folder = 0;
  std::vector<long> columns;
  // The restriction's roots, all of which must be met.
  std::shared_ptr<RestrictionNode> root = std::make_shared<RestrictionNode>();
  std::vector<ItemRecord> rows;  // the rows found by the last Restrict
};

// Adds a node of the type in argument 0 under `parent` and answers its object.
HRESULT AddNode(const std::shared_ptr<RestrictionNode>& parent, const DispArgs& a, VARIANT* r);

// An AND or OR node (which takes children) or a leaf (which takes a relation
// or fuzzy level, a property tag and a value).
class NodeObject : public kt::com::DispatchObject<IDispatch> {
 public:
  explicit NodeObject(std::shared_ptr<RestrictionNode> node) : node_(std::move(node)) {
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
    if (SUCCEEDED(hr)) *out = value;
    return hr;
  }

  std::shared_ptr<RestrictionNode> node_;
};

HRESULT AddNode(const std::shared_ptr<RestrictionNode>& parent, const DispArgs& a, VARIANT* r) {
  LONG type = 0;
  if (HRESULT hr = a.GetLong(0, &type); FAILED(hr)) return hr;
  if (!IsRestrictionType(type)) return E_INVALIDARG;
  auto child = std::make_shared<RestrictionNode>();
  child->type = type;
  parent->children.push_back(child);
  return ReturnObject(r, kt::com::Make<NodeObject>(child).Get());
}

class RestrictionObject : public kt::com::DispatchObject<IDispatch> {
 public:
  RestrictionObject(StatePtr state, std::shared_ptr<TableState> table)
      : state_(std::move(state)), table_(std::move(table)) {
    Members().Method("Clear", u::kRestrictionClear, 0, 0, [this](const DispArgs&, VARIANT*) {
      table_->root->children.clear();
      table_->rows.clear();
      return S_OK;
    });
    Members().Method("Add", u::kRestrictionAddChild, 1, 1, [this](const DispArgs& a, VARIANT* r) {
      // The roots hang below the table's implicit AND.
      return AddNode(table_->root, a, r);
    });
    Members().Method("Apply", u::kRestrictionApply, 0, 0, [](const DispArgs&, VARIANT*) { return S_OK; });
    Members().Method("Restrict", u::kRestrictionRestrict, 0, 1, [this](const DispArgs&, VARIANT* r) {
      table_->rows.clear();
      if (table_->folder == 0) return E_UNEXPECTED;
      const std::string& storeId = state_->store().StoreId();
      for (ItemRecord& item : state_->store().ItemsOf(table_->folder)) {
        if (Matches(*table_->root, item, storeId)) table_->rows.push_back(std::move(item));
      }
      return ReturnBool(r, !table_->rows.empty());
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
      if (!source || FAILED(source->QueryInterface(items.GetAddressOf()))) return E_INVALIDARG;
      table_->folder = FolderOfItems(*state_, items.Get());
      table_->rows.clear();
      return table_->folder ? S_OK : E_INVALIDARG;
    });
    Setter(Members(), "Columns", u::kTableColumns, [this](const DispArgs& a) { return SetColumns(a); });
    MethodOrGet(Members(), "Restriction", u::kTableRestriction, 0, 0, [this](const DispArgs&, VARIANT* r) {
      if (!restriction_) restriction_ = kt::com::Make<RestrictionObject>(state_, table_);
      return ReturnObject(r, restriction_.Get());
    });
    MethodOrGet(Members(), "FirstRow", u::kTableFirstRow, 0, 0, [this](const DispArgs&, VARIANT* r) {
      if (table_->rows.empty()) return S_OK;  // no row: an empty value
      return ReturnRow(table_->rows.front(), r);
    });
  }

 private:
  HRESULT SetColumns(const DispArgs& a) {
    SAFEARRAY* array = nullptr;
    if (HRESULT hr = a.GetArray(0, &array); FAILED(hr)) return hr;
    VARTYPE vt = VT_EMPTY;
    LONG low = 0, high = -1;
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
    table_->columns = std::move(columns);
    return S_OK;
  }

  HRESULT ReturnRow(const ItemRecord& row, VARIANT* r) {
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
    Members().Method("Release", u::kUtilsRelease, 0, 0, [](const DispArgs&, VARIANT*) { return S_OK; });
  }
};

}  // namespace

ComPtr<IDispatch> NewContactItemUtil(StatePtr state) {
  return kt::com::Make<ContactItemUtil>(std::move(state));
}
ComPtr<IDispatch> NewMapiTable(StatePtr state) { return kt::com::Make<MapiTable>(std::move(state)); }
ComPtr<IDispatch> NewMapiUtils() { return kt::com::Make<MapiUtils>(); }

}  // namespace kt::outlookhost
