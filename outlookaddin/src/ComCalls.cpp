/*
 * Turns automation calls on Outlook and command-bar objects into yes-or-no answers, so a caller
 * can skip a failed step. Each call goes through kt::com::Invoke or InvokeByName, and a null
 * object answers false without any call. The object getters hand back the dispatch pointer of the
 * value. The text, number and flag getters convert the value with ChangeType.
 */
#include "ComCalls.h"

#include "com/invoke.h"

namespace tessaroval_addin {

namespace {
// SUCCEEDED also counts S_FALSE as success, so a call that answers S_FALSE still reports true.
bool Ok(HRESULT hr) { return SUCCEEDED(hr); }
}  // namespace

bool GetProp(IDispatch* object, DISPID dispid, Variant* out, std::initializer_list<Variant> args) {
  if (!object) return false;
  return Ok(kt::com::Invoke(object, dispid, DISPATCH_PROPERTYGET, out, args));
}

bool GetPropByName(IDispatch* object, std::string_view name, Variant* out) {
  if (!object) return false;
  return Ok(kt::com::InvokeByName(object, name, DISPATCH_PROPERTYGET, out));
}

bool PutProp(IDispatch* object, DISPID dispid, const Variant& value) {
  if (!object) return false;
  // The value goes in as the only argument, and no result is asked for.
  return Ok(kt::com::Invoke(object, dispid, DISPATCH_PROPERTYPUT, nullptr, {value}));
}

bool CallMethod(IDispatch* object, DISPID dispid, std::initializer_list<Variant> args, Variant* out) {
  if (!object) return false;
  Variant ignored;
  // Invoke always gets a result variant: the caller's, or a local one whose content is dropped.
  return Ok(kt::com::Invoke(object, dispid, DISPATCH_METHOD, out ? out : &ignored, args));
}

ComPtr<IDispatch> GetObjectProp(IDispatch* object, DISPID dispid, std::initializer_list<Variant> args) {
  Variant value;
  if (!GetProp(object, dispid, &value, args)) return nullptr;
  return value.ToDispatch();
}

ComPtr<IDispatch> CallForObject(IDispatch* object, DISPID dispid, std::initializer_list<Variant> args) {
  Variant value;
  if (!CallMethod(object, dispid, args, &value)) return nullptr;
  return value.ToDispatch();
}

namespace {
bool AsText(Variant& value, std::string* out) {
  // Converts the caller's variant in place; each caller passes its own local, so nothing outside
  // is changed.
  if (FAILED(value.ChangeType(VT_BSTR))) return false;
  *out = value.ToAnsi();
  return true;
}
}  // namespace

bool GetTextProp(IDispatch* object, DISPID dispid, std::string* out) {
  Variant value;
  // The short circuit writes *out only when both the get and the conversion worked, so a failure
  // leaves the caller's text as it was.
  return GetProp(object, dispid, &value) && AsText(value, out);
}

bool GetTextByName(IDispatch* object, std::string_view name, std::string* out) {
  Variant value;
  return GetPropByName(object, name, &value) && AsText(value, out);
}

bool ToLong(const Variant& value, long* out) {
  // The copy is needed because the argument is const and ChangeType converts in place.
  Variant copy(value);
  if (FAILED(copy.ChangeType(VT_I4))) return false;
  *out = copy.ToLong();
  return true;
}

bool GetLongProp(IDispatch* object, DISPID dispid, long* out) {
  Variant value;
  return GetProp(object, dispid, &value) && ToLong(value, out);
}

bool GetBoolProp(IDispatch* object, DISPID dispid, bool* out) {
  Variant value;
  if (!GetProp(object, dispid, &value) || FAILED(value.ChangeType(VT_BOOL))) return false;
  *out = value.ToBool();
  return true;
}

}  // namespace tessaroval_addin
