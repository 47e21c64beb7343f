// The mail utility objects' wrappers.
#include "outlook/mail_utils.h"

#include "win32/safearray.h"

namespace kt::outlook {
namespace {

// Creates the object for prog_id and stores the wrapper in *out even when creation fails, so
// callers must check the returned HRESULT before using *out.
template <class T>
HRESULT CreateByProgId(const char* prog_id, T* out) {
  if (!out) return E_POINTER;
  ComPtr<IDispatch> object;
  HRESULT hr = kt::com::CreateDispatch(prog_id, &object);
  *out = T(std::move(object));
  return hr;
}

// Address k's members: its type and its address.
DISPID AddressTypeId(int k) {
  // Any k other than 1 or 2 (0, 4, negative) picks the third address's id, so an out-of-range k
  // reads address 3 instead of failing.
  return k == 1 ? utildispid::kEmail1AddressType
                : (k == 2 ? utildispid::kEmail2AddressType : utildispid::kEmail3AddressType);
}

// Uses the same k mapping as AddressTypeId.
DISPID AddressId(int k) {
  return k == 1 ? utildispid::kEmail1Address
                : (k == 2 ? utildispid::kEmail2Address : utildispid::kEmail3Address);
}

}  // namespace

HRESULT QVContactItem::Create(QVContactItem* out) { return CreateByProgId(kContactItemUtilProgId, out); }

// Text answers an empty string when the get fails, so an empty result cannot tell a failed read
// from an empty address type.
std::string QVContactItem::AddressType(int k) const { return Text(AddressTypeId(k)); }

std::string QVContactItem::Address(int k) const { return Text(AddressId(k)); }

std::string QVContactItem::PropertyByTag(long tag) const {
  Variant result;
  // The tag is narrowed to int for the argument, and a failed get gives the same empty string as
  // empty text.
  if (FAILED(Get(utildispid::kPropertyByTag, &result, {Variant(static_cast<int>(tag))}))) return {};
  return result.ToAnsi();
}

HRESULT QVMailItem::Create(QVMailItem* out) { return CreateByProgId(kMailItemUtilProgId, out); }

// The tag is the get's only argument, and the value reaches the caller unfiltered, including a
// VT_ERROR value.
HRESULT QVMailItem::Property(long tag, Variant* value) const {
  if (!value) return E_POINTER;
  return Get(utildispid::kMailProperty, value, {Variant(static_cast<int>(tag))});
}

std::string QVMailItem::PropertyText(long tag) const {
  Variant value;
  // A get can succeed yet carry an error value (VT_ERROR), and that case also gives an empty
  // string instead of being turned into text.
  if (FAILED(Property(tag, &value)) || value.vt == VT_ERROR) return {};
  return value.ToAnsi();
}

HRESULT QVMailItem::NamedPropertyTag(std::string_view set_guid, long id, long* tag) const {
  if (!tag) return E_POINTER;
  Variant result;
  // This is a method call with the property set's GUID text and the numeric id, and its result is
  // then coerced to a 32-bit integer.
  HRESULT hr =
      Call(utildispid::kMailNamedPropertyTag, &result, {Variant(set_guid), Variant(static_cast<int>(id))});
  if (FAILED(hr)) return hr;
  // A result that cannot become VT_I4 reports DISP_E_TYPEMISMATCH, not ChangeType's own code, and
  // *tag is untouched on every failure path.
  if (FAILED(result.ChangeType(VT_I4))) return DISP_E_TYPEMISMATCH;
  *tag = result.lVal;
  return S_OK;
}

MAPIFolder QVMailItem::Parent() const {
  if (!Dispatch()) return MAPIFolder();
  Variant result;
  // The member is looked up by name. A null dispatch or a failed lookup gives a default
  // MAPIFolder, so callers test the folder and not an HRESULT.
  if (FAILED(kt::com::InvokeByName(Dispatch(), "Parent", DISPATCH_PROPERTYGET, &result))) return MAPIFolder();
  return MAPIFolder(result.ToDispatch());
}

// Unlike Object::Text, this reports the failing HRESULT and leaves *text unchanged on failure.
HRESULT QVMailItem::TextOf(DISPID id, std::string* text) const {
  if (!text) return E_POINTER;
  Variant result;
  HRESULT hr = Get(id, &result);
  if (FAILED(hr)) return hr;
  *text = result.ToAnsi();
  return S_OK;
}

HRESULT Restriction::Find(DISPID id, bool* found) const {
  if (!found) return E_POINTER;
  Variant result;
  // The member is called with a single true argument, and *found is written only when the call
  // succeeds.
  HRESULT hr = Call(id, &result, {Variant(true)});
  if (FAILED(hr)) return hr;
  *found = result.ToBool();
  return S_OK;
}

HRESULT Restriction::SetLeaf(long relation, long tag, const Variant& value) const {
  // The puts run in the order relation, tag, value. The first failure skips the rest and is
  // returned, so earlier properties may already be set.
  HRESULT hr = Put(utildispid::kLeafRelation, Variant(static_cast<int>(relation)));
  if (SUCCEEDED(hr)) hr = Put(utildispid::kLeafPropTag, Variant(static_cast<int>(tag)));
  if (SUCCEEDED(hr)) hr = Put(utildispid::kLeafValue, value);
  return hr;
}

bool Restriction::Restrict() const {
  Variant result;
  // Answers false both when the call fails and when it returns false.
  return SUCCEEDED(Call(utildispid::kRestrictionRestrict, &result, {Variant(true)})) && result.ToBool();
}

HRESULT QVMAPITable::Create(QVMAPITable* out) { return CreateByProgId(kMapiTableProgId, out); }

HRESULT QVMAPITable::PutColumns(const std::vector<long>& tags) const {
  // Builds a zero-based, one-dimensional VT_I4 array. Empty tags give a zero-length array that is
  // still put as the column list.
  SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(tags.size()));
  if (!array) return E_OUTOFMEMORY;
  Variant columns = Variant::Array(array);
  for (LONG i = 0; i < static_cast<LONG>(tags.size()); ++i) {
    // Each tag is narrowed to LONG, and i is also the element index because the lower bound is 0.
    LONG tag = static_cast<LONG>(tags[static_cast<std::size_t>(i)]);
    if (HRESULT hr = SafeArrayPutElement(array, &i, &tag); FAILED(hr)) return hr;
  }
  return Put(utildispid::kTableColumns, columns);
}

namespace {

// The values of a row array; S_FALSE for an empty value (no row).
HRESULT RowValues(const Variant& row, std::vector<Variant>* values) {
  // An empty row answers S_FALSE. Values are appended and never cleared here, so both callers
  // clear the vector first.
  if (row.vt == VT_EMPTY) return S_FALSE;
  if (row.vt != (VT_ARRAY | VT_VARIANT) || !row.parray) return DISP_E_TYPEMISMATCH;
  LONG low = 0;
  // With 0 and -1, the loop runs zero times if the bound queries leave them unset; their HRESULTs
  // are not checked.
  LONG high = -1;
  SafeArrayGetLBound(row.parray, 1, &low);
  SafeArrayGetUBound(row.parray, 1, &high);
  for (LONG i = low; i <= high; ++i) {
    Variant value;
    // A failing element returns at once and leaves the elements already read in values.
    if (HRESULT hr = SafeArrayGetElement(row.parray, &i, static_cast<VARIANT*>(&value)); FAILED(hr))
      return hr;
    values->push_back(std::move(value));
  }
  return S_OK;
}

}  // namespace

HRESULT QVMAPITable::FirstRow(std::vector<Variant>* values) const {
  if (!values) return E_POINTER;
  values->clear();
  Variant row;
  if (HRESULT hr = Call(utildispid::kTableFirstRow, &row); FAILED(hr)) return hr;
  const HRESULT hr = RowValues(row, values);
  // An empty first row (S_FALSE) becomes DISP_E_TYPEMISMATCH, while CurrentRow passes S_FALSE
  // through to mean no row.
  return hr == S_FALSE ? DISP_E_TYPEMISMATCH : hr;
}

HRESULT QVMAPITable::CurrentRow(std::vector<Variant>* values) const {
  if (!values) return E_POINTER;
  values->clear();
  Variant row;
  if (HRESULT hr = Get(utildispid::kTableCurrentRow, &row); FAILED(hr)) return hr;
  return RowValues(row, values);
}

HRESULT QVMAPIUtils::Create(QVMAPIUtils* out) { return CreateByProgId(kMapiUtilsProgId, out); }

std::string QVMAPIUtils::BinaryToHex(const VARIANT& binary) const {
  Variant result;
  // The binary is passed as the only argument, and a failed call gives an empty string.
  if (FAILED(Call(utildispid::kBinaryToHex, &result, {Variant(binary)}))) return {};
  return result.ToAnsi();
}

}  // namespace kt::outlook
