// Variant: the owning VARIANT of the helpers.
#include "com/variant_value.h"

#include <utility>

namespace kt::com {

// Each typed constructor starts from the default-constructed Variant and then sets vt and the
// matching union member. The destructor's VariantClear later frees whatever that vt marks as
// owned.
Variant::Variant(int value) : Variant() {
  vt = VT_I4;
  lVal = value;
}

Variant::Variant(SHORT value) : Variant() {
  vt = VT_I2;
  iVal = value;
}

Variant::Variant(BYTE value) : Variant() {
  vt = VT_UI1;
  bVal = value;
}

Variant::Variant(bool value) : Variant() {
  vt = VT_BOOL;
  // VARIANT_BOOL stores true as VARIANT_TRUE (-1), not 1, so the bool is mapped to it rather than
  // cast.
  boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

// A null pointer is read as an empty string, so the result is an empty BSTR, not VT_EMPTY.
Variant::Variant(const char* ansi) : Variant(std::string_view(ansi ? ansi : "")) {}

Variant::Variant(std::string_view ansi) : Variant() {
  bstrVal = BstrFromAnsi(ansi);
  // vt becomes VT_BSTR only if the allocation returned a string. Otherwise the Variant keeps its
  // default state and holds nothing to free.
  if (bstrVal) vt = VT_BSTR;
}

Variant::Variant(const char16_t* text) : Variant(std::u16string_view(text ? text : u"")) {}

Variant::Variant(std::u16string_view text) : Variant() {
  bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (bstrVal) vt = VT_BSTR;
}

Variant::Variant(IDispatch* object) : Variant() {
  vt = VT_DISPATCH;
  pdispVal = object;
  if (object) object->AddRef();
}

Variant::Variant(IUnknown* object) : Variant() {
  vt = VT_UNKNOWN;
  punkVal = object;
  if (object) object->AddRef();
}

Variant::Variant(const VARIANT& other) : Variant() { VariantCopy(this, &other); }

Variant::Variant(const Variant& other) : Variant() { VariantCopy(this, &other); }

// The bits are taken over as they are and the source is reset. That way only one of the two
// objects later releases the BSTR, array or interface.
Variant::Variant(Variant&& other) noexcept : VARIANT(other) { VariantInit(&other); }

Variant::~Variant() { VariantClear(this); }

Variant& Variant::operator=(const Variant& other) {
  // VariantCopy clears the destination before copying into it, so the old content is released
  // here.
  if (this != &other) VariantCopy(this, &other);
  return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
  if (this != &other) {
    // The old content is released before the raw copy overwrites it. other is then reset so its
    // destructor frees nothing.
    VariantClear(this);
    static_cast<VARIANT&>(*this) = other;
    VariantInit(&other);
  }
  return *this;
}

Variant Variant::Date(DATE value) {
  Variant v;
  v.vt = VT_DATE;
  v.date = value;
  return v;
}

Variant Variant::Error(SCODE code) {
  Variant v;
  v.vt = VT_ERROR;
  v.scode = code;
  return v;
}

Variant Variant::Missing() { return Error(DISP_E_PARAMNOTFOUND); }

// On success the Variant owns the array, and VariantClear destroys it. A null array, or one whose
// element type cannot be read, gives VT_EMPTY and leaves the array with the caller.
Variant Variant::Array(SAFEARRAY* array) {
  Variant v;
  VARTYPE element = VT_EMPTY;
  if (array && SUCCEEDED(SafeArrayGetVartype(array, &element))) {
    v.vt = VT_ARRAY | element;
    v.parray = array;
  }
  return v;
}

// Takes the BSTR without copying it; the Variant frees it when cleared.
Variant Variant::AttachBstr(BSTR text) {
  Variant v;
  v.vt = VT_BSTR;
  v.bstrVal = text;
  return v;
}

// A VT_BYREF Variant only points at target. VariantClear leaves the target alone, so target must
// outlive every use of the Variant.
Variant Variant::Reference(VARTYPE kind, void* target) {
  Variant v;
  v.vt = VT_BYREF | kind;
  v.byref = target;
  return v;
}

Variant Variant::ByRef(VARIANT_BOOL* flag) { return Reference(VT_BOOL, flag); }

Variant Variant::ByRef(VARIANT* value) { return Reference(VT_VARIANT, value); }

Variant Variant::ByRef(LONG* value) { return Reference(VT_I4, value); }

Variant Variant::ByRef(BSTR* text) { return Reference(VT_BSTR, text); }

void Variant::Clear() { VariantClear(this); }

void Variant::Detach(VARIANT* out) {
  *out = *this;
  // out receives the content as it is and this Variant is reset, which hands ownership to the
  // caller.
  VariantInit(this);
}

HRESULT Variant::ChangeType(VARTYPE type, USHORT flags) { return VariantChangeType(this, this, flags, type); }

std::u16string Variant::ToText() const {
  Variant text;
  // Any failed conversion yields an empty string, the same result as a real empty text. ToLong
  // gives 0 and ToBool gives false on failure in the same way.
  if (FAILED(VariantChangeType(&text, this, 0, VT_BSTR))) return {};
  return std::u16string(BstrView(text.bstrVal));
}

std::string Variant::ToAnsi() const { return AnsiFromUtf16(ToText()); }

LONG Variant::ToLong() const {
  Variant n;
  return SUCCEEDED(VariantChangeType(&n, this, 0, VT_I4)) ? n.lVal : 0;
}

bool Variant::ToBool() const {
  Variant b;
  return SUCCEEDED(VariantChangeType(&b, this, 0, VT_BOOL)) && b.boolVal != VARIANT_FALSE;
}

ComPtr<IDispatch> Variant::ToDispatch() const {
  Variant object;
  ComPtr<IDispatch> result;
  if (SUCCEEDED(VariantChangeType(&object, this, 0, VT_DISPATCH))) {
    // The converted pointer's reference moves into result. Resetting object stops its destructor
    // from releasing that reference a second time.
    result.Attach(object.pdispVal);
    VariantInit(&object);
  }
  return result;
}

// An omitted optional argument travels as VT_ERROR with DISP_E_PARAMNOTFOUND, which is the form
// Missing() builds.
bool Variant::IsMissing() const { return vt == VT_ERROR && scode == DISP_E_PARAMNOTFOUND; }

}  // namespace kt::com
