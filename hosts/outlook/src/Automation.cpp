/*
 * Implements the helpers shared by the automation objects. Each Return helper sets the type and
 * value of the caller's VARIANT. ArgText converts an argument's UTF-16 text to UTF-8. MethodOrGet
 * registers one handler for both call styles, and EntryIdOf reads an object's EntryID property
 * through IDispatch.
 */
#include "Automation.h"

#include "com/invoke.h"
#include "outlook/dispids.h"

namespace kt::outlookhost {

HRESULT ReturnText(VARIANT* result, std::string_view utf8) {
  result->vt = VT_BSTR;
  result->bstrVal = kt::com::BstrFromUtf8(utf8);
  // Only the text conversion can fail here; a null BSTR is reported as E_OUTOFMEMORY.
  return result->bstrVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT ReturnLong(VARIANT* result, long value) {
  result->vt = VT_I4;
  result->lVal = value;
  return S_OK;
}

HRESULT ReturnBool(VARIANT* result, bool value) {
  result->vt = VT_BOOL;
  result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT ReturnObject(VARIANT* result, IDispatch* object) {
  result->vt = VT_DISPATCH;
  result->pdispVal = object;
  if (object) object->AddRef();
  return S_OK;
}

HRESULT ArgText(const kt::com::DispArgs& args, UINT i, std::string* utf8) {
  std::u16string text;
  HRESULT hr = args.GetText(i, &text);
  // On failure *utf8 is left as it was.
  if (SUCCEEDED(hr)) *utf8 = kt::com::Utf8FromUtf16(text);
  return hr;
}

void MethodOrGet(kt::com::DispatchTable& table, std::string_view name, DISPID dispid, UINT minArgs,
                 UINT maxArgs, const kt::com::DispatchTable::Handler& handler) {
  table.Method(name, dispid, minArgs, maxArgs, handler);
  // The same handler sits under the same DISPID for both invoke kinds, so calling Item(1) and
  // reading Item(1) as a property run identical code.
  table.Indexed(name, dispid, minArgs, maxArgs, handler);
}

std::string EntryIdOf(IDispatch* object) {
  if (!object) return {};
  kt::com::Variant id;
  // A failed property get gives empty text, as a null object does.
  if (FAILED(kt::com::Invoke(object, kt::outlook::dispid::kEntryID, DISPATCH_PROPERTYGET, &id))) return {};
  return kt::com::Utf8FromUtf16(id.ToText());
}

}  // namespace kt::outlookhost
