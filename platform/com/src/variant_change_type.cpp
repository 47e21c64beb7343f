// VariantChangeType: conversions between the kinds the callers use.
#include <cctype>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "variant_internal.h"
#include "win32/comptr.h"
#include "win32/dispatch.h"
#include "win32/safearray.h"

namespace {

using kt::com::internal::Deref;

// These are the targets that go through NumberOf and StoreNumber; VT_R4 and VT_R8 are not among
// them.
bool IsNumericKind(VARTYPE vt) {
  return vt == VT_I2 || vt == VT_I4 || vt == VT_UI1 || vt == VT_BOOL || vt == VT_DATE;
}

// Parses a decimal number with optional sign, fraction and exponent, between optional blanks.
bool ParseNumber(std::u16string_view text, double* out) {
  // Spaces and tabs are trimmed, then more than 64 characters or any non-ASCII character is
  // refused. The sign is handled by hand because from_chars does not take '+'. The text after the
  // sign must start with a digit or '.', which rules out words such as inf or nan and a second
  // sign. Example: "  -1.5e2 " gives -150.
  size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == u' ' || text[begin] == u'\t')) ++begin;
  while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t')) --end;
  if (begin == end || end - begin > 64) return false;
  std::string ascii;
  for (size_t i = begin; i < end; ++i) {
    if (text[i] > 0x7F) return false;
    ascii += static_cast<char>(text[i]);
  }
  bool negative = false;
  size_t at = 0;
  if (ascii[0] == '+' || ascii[0] == '-') {
    negative = ascii[0] == '-';
    at = 1;
  }
  if (at >= ascii.size() || !(std::isdigit(static_cast<unsigned char>(ascii[at])) || ascii[at] == '.'))
    return false;
  double value = 0;
  auto [ptr, ec] =
      std::from_chars(ascii.data() + at, ascii.data() + ascii.size(), value, std::chars_format::general);
  // from_chars must use up the whole text, so trailing characters such as "12abc" fail.
  if (ec != std::errc() || ptr != ascii.data() + ascii.size()) return false;
  *out = negative ? -value : value;
  return true;
}

// Case is folded for ASCII letters only.
bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
    if (x != y) return false;
  }
  return true;
}

std::u16string_view Trimmed(std::u16string_view text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
  return text;
}

// The number a plain (not by-reference) scalar holds.
HRESULT NumberOf(const VARIANT& v, VARTYPE target, double* out) {
  // True counts as -1. An error code converts only to VT_I4. Text reads as true or false only when
  // the target is VT_BOOL, and text is never turned into a date. VT_NULL and other kinds fall to
  // the default case.
  switch (v.vt) {
    case VT_EMPTY:
      *out = 0;
      return S_OK;
    case VT_I2:
      *out = v.iVal;
      return S_OK;
    case VT_I4:
      *out = v.lVal;
      return S_OK;
    case VT_UI1:
      *out = v.bVal;
      return S_OK;
    case VT_BOOL:
      *out = v.boolVal ? -1 : 0;
      return S_OK;
    case VT_DATE:
      *out = v.date;
      return S_OK;
    case VT_ERROR:
      if (target != VT_I4) return DISP_E_TYPEMISMATCH;
      *out = v.scode;
      return S_OK;
    case VT_BSTR: {
      std::u16string_view text = kt::com::BstrView(v.bstrVal);
      if (target == VT_BOOL) {
        if (EqualsNoCase(Trimmed(text), u"true")) {
          *out = -1;
          return S_OK;
        }
        if (EqualsNoCase(Trimmed(text), u"false")) {
          *out = 0;
          return S_OK;
        }
      }
      if (target == VT_DATE) return DISP_E_TYPEMISMATCH;
      return ParseNumber(text, out) ? S_OK : DISP_E_TYPEMISMATCH;
    }
    case VT_R4:
    case VT_R8:
      return DISP_E_BADVARTYPE;
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

// Rounds half to even, as automation does.
double RoundEven(double x) {
  // The rounding mode is switched only for this call and then restored. Example: 2.5 gives 2, 3.5
  // gives 4, and -0.5 gives -0.
  int mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  double r = std::nearbyint(x);
  std::fesetround(mode);
  return r;
}

HRESULT StoreNumber(double value, VARTYPE vt, VARIANT* out) {
  if (std::isnan(value)) return DISP_E_OVERFLOW;
  VariantInit(out);
  if (vt == VT_DATE) {
    if (!(value >= -657434.0 && value < 2958466.0)) return DISP_E_OVERFLOW;
    out->vt = VT_DATE;
    out->date = value;
    return S_OK;
  }
  if (vt == VT_BOOL) {
    out->vt = VT_BOOL;
    out->boolVal = value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  double r = RoundEven(value);
  double lo = vt == VT_I2 ? -32768.0 : vt == VT_UI1 ? 0.0 : -2147483648.0;
  double hi = vt == VT_I2 ? 32767.0 : vt == VT_UI1 ? 255.0 : 2147483647.0;
  if (r < lo || r > hi) return DISP_E_OVERFLOW;
  out->vt = vt;
  if (vt == VT_I2) out->iVal = static_cast<SHORT>(r);
  if (vt == VT_I4) out->lVal = static_cast<LONG>(r);
  if (vt == VT_UI1) out->bVal = static_cast<BYTE>(r);
  return S_OK;
}

// A whole-day part of zero prints only the time, and midnight on any other day prints only the
// date. Example: 1.5 prints "12/31/1899 12:00:00 PM", and 0.25 prints "6:00:00 AM".
std::string FormatDate(DATE date) {
  SYSTEMTIME st;
  if (!kt::com::internal::DateToSystemTime(date, &st)) return {};
  char text[64];
  bool timeOnly = std::trunc(date) == 0;
  bool dateOnly = st.wHour == 0 && st.wMinute == 0 && st.wSecond == 0 && !timeOnly;
  int hour12 = st.wHour % 12 == 0 ? 12 : st.wHour % 12;
  const char* half = st.wHour < 12 ? "AM" : "PM";
  if (timeOnly) {
    std::snprintf(text, sizeof text, "%d:%02d:%02d %s", hour12, st.wMinute, st.wSecond, half);
  } else if (dateOnly) {
    std::snprintf(text, sizeof text, "%d/%d/%d", st.wMonth, st.wDay, st.wYear);
  } else {
    std::snprintf(text, sizeof text, "%d/%d/%d %d:%02d:%02d %s", st.wMonth, st.wDay, st.wYear, hour12,
                  st.wMinute, st.wSecond, half);
  }
  return text;
}

// vt is set only after the allocation succeeds, so on failure out stays empty.
HRESULT StoreText(const std::string& ascii, VARIANT* out) {
  VariantInit(out);
  out->bstrVal = kt::com::BstrFromAnsi(ascii);
  if (!out->bstrVal) return E_OUTOFMEMORY;
  out->vt = VT_BSTR;
  return S_OK;
}

// VT_BOOL gives True/False under VARIANT_ALPHABOOL and -1/0 otherwise. A date outside the
// printable range reports overflow. Text is copied with its stored length.
HRESULT ToText(const VARIANT& v, USHORT flags, VARIANT* out) {
  switch (v.vt) {
    case VT_EMPTY:
      return StoreText("", out);
    case VT_I2:
      return StoreText(std::to_string(v.iVal), out);
    case VT_I4:
      return StoreText(std::to_string(v.lVal), out);
    case VT_UI1:
      return StoreText(std::to_string(v.bVal), out);
    case VT_BOOL:
      if (flags & VARIANT_ALPHABOOL) return StoreText(v.boolVal ? "True" : "False", out);
      return StoreText(v.boolVal ? "-1" : "0", out);
    case VT_DATE: {
      std::string text = FormatDate(v.date);
      return text.empty() ? DISP_E_OVERFLOW : StoreText(text, out);
    }
    case VT_BSTR: {
      VariantInit(out);
      out->bstrVal = SysAllocStringLen(v.bstrVal ? v.bstrVal : u"", SysStringLen(v.bstrVal));
      if (!out->bstrVal) return E_OUTOFMEMORY;
      out->vt = VT_BSTR;
      return S_OK;
    }
    case VT_R4:
    case VT_R8:
      return DISP_E_BADVARTYPE;
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

// A null interface still gives a variant of the target kind holding null. The same kind is shared
// by AddRef; otherwise QueryInterface supplies the other interface, and on failure out is reset to
// empty.
HRESULT ToObject(const VARIANT& v, VARTYPE vt, VARIANT* out) {
  if (v.vt != VT_DISPATCH && v.vt != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
  VariantInit(out);
  out->vt = vt;
  if (!v.punkVal) return S_OK;
  if (v.vt == vt) {
    v.punkVal->AddRef();
    out->punkVal = v.punkVal;
    return S_OK;
  }
  void* found = nullptr;
  HRESULT hr = v.punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &found);
  if (FAILED(hr)) {
    VariantInit(out);
    return DISP_E_TYPEMISMATCH;
  }
  out->punkVal = static_cast<IUnknown*>(found);
  return S_OK;
}

// Convert and FromDefaultValue call each other, so one must be declared first.
HRESULT Convert(const VARIANT& in, LCID lcid, USHORT flags, VARTYPE vt, VARIANT* out, int depth);

// The default value (DISPID_VALUE) of an object, converted.
HRESULT FromDefaultValue(const VARIANT& v, LCID lcid, USHORT flags, VARTYPE vt, VARIANT* out, int depth) {
  // depth allows one step: a default value is converted, but a default value that is itself an
  // object is not followed further.
  if ((flags & VARIANT_NOVALUEPROP) || depth > 0 || !v.punkVal) return DISP_E_TYPEMISMATCH;
  ComPtr<IDispatch> object;
  if (v.vt == VT_DISPATCH) {
    object = v.pdispVal;
  } else if (FAILED(v.punkVal->QueryInterface(object.ReleaseAndGetAddressOf()))) {
    return DISP_E_TYPEMISMATCH;
  }
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT value;
  VariantInit(&value);
  HRESULT hr =
      object->Invoke(DISPID_VALUE, IID_NULL, lcid, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
  if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
  hr = Convert(value, lcid, flags, vt, out, depth + 1);
  VariantClear(&value);
  return hr;
}

// The order of tests matters. An empty target succeeds whatever the source. Arrays convert only to
// the identical array kind. Object targets are handled before object sources, so an object
// converted to an object never reads its default value. VT_NULL converts only to itself. v is
// borrowed, so each branch that keeps a value makes its own owned copy.
HRESULT Convert(const VARIANT& in, LCID lcid, USHORT flags, VARTYPE vt, VARIANT* out, int depth) {
  VARIANT v;
  if (HRESULT hr = Deref(in, &v); FAILED(hr)) return hr;
  VariantInit(out);
  if (vt == VT_EMPTY) return S_OK;
  if ((v.vt & VT_ARRAY) || (vt & VT_ARRAY)) {
    if (v.vt != vt) return DISP_E_TYPEMISMATCH;
    return VariantCopy(out, &v);
  }
  if (vt == VT_DISPATCH || vt == VT_UNKNOWN) return ToObject(v, vt, out);
  if (v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN) return FromDefaultValue(v, lcid, flags, vt, out, depth);
  if (vt == VT_NULL || v.vt == VT_NULL) {
    if (v.vt != vt) return DISP_E_TYPEMISMATCH;
    out->vt = VT_NULL;
    return S_OK;
  }
  if (vt == VT_ERROR) {
    if (v.vt != VT_ERROR) return DISP_E_TYPEMISMATCH;
    *out = v;
    return S_OK;
  }
  if (vt == VT_BSTR) return ToText(v, flags, out);
  if (IsNumericKind(vt)) {
    double number = 0;
    if (HRESULT hr = NumberOf(v, vt, &number); FAILED(hr)) return hr;
    return StoreNumber(number, vt, out);
  }
  // Any other target, such as VT_R4 or VT_R8, is not converted.
  return DISP_E_BADVARTYPE;
}

}  // namespace

HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID lcid, USHORT wFlags,
                            VARTYPE vt) {
  if (!pvargDest || !pvarSrc) return E_INVALIDARG;
  // VT_VARIANT is not a concrete kind, so it cannot be a target.
  if (!kt::com::internal::ValidVariantType(vt) || (vt & VT_BYREF) || vt == VT_VARIANT)
    return DISP_E_BADVARTYPE;
  VARIANT result;
  // The result is built aside, so pvargDest is untouched on failure, and the source is read in
  // full before the destination is cleared.
  if (HRESULT hr = Convert(*pvarSrc, lcid, wFlags, vt, &result, 0); FAILED(hr)) return hr;
  if (HRESULT hr = VariantClear(pvargDest); FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  *pvargDest = result;
  return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt) {
  // The locale is passed on only to the default-value Invoke.
  return VariantChangeTypeEx(pvargDest, pvarSrc, LOCALE_USER_DEFAULT, wFlags, vt);
}
