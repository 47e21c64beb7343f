/*
 * Each typed read makes one dispatch call as method and property get together, then converts the
 * answer; failures go to a slot shared with every child object, so a caller can check once after a
 * chain of calls.
 */
#include "act/automation.h"

#include "com/invoke.h"
#include "win32/utf8.h"

namespace kt::act {

HRESULT Object::Note(HRESULT hr) {
  // Only the first failure is kept until TakeFailure resets the slot to S_OK.
  if (FAILED(hr) && SUCCEEDED(*failure_)) *failure_ = hr;
  return hr;
}

HRESULT Object::Call(DISPID dispid, std::initializer_list<Variant> args, VARIANT* result) {
  if (!object_) return Note(E_POINTER);
  // Invoke always gets a result slot, even when the caller passes none.
  Variant ignored;
  return Note(kt::com::Invoke(object_.Get(), dispid, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                              result ? result : &ignored, args));
}

HRESULT Object::Put(DISPID dispid, const Variant& value) {
  if (!object_) return Note(E_POINTER);
  return Note(kt::com::Invoke(object_.Get(), dispid, DISPATCH_PROPERTYPUT, nullptr, {value}));
}

std::string Object::Text(DISPID dispid, std::initializer_list<Variant> args, std::size_t max) {
  Variant result;
  if (FAILED(Call(dispid, args, &result))) return {};
  std::string text = result.ToAnsi();
  text.resize(kt::text::Utf8CutLength(text, max));
  return text;
}

long Object::Long(DISPID dispid, std::initializer_list<Variant> args, long fallback) {
  Variant result;
  if (FAILED(Call(dispid, args, &result))) return fallback;
  if (FAILED(result.ChangeType(VT_I4))) {
    // A call that succeeds but answers something not convertible to a 32-bit integer still counts
    // as failed.
    Note(DISP_E_TYPEMISMATCH);
    return fallback;
  }
  return result.lVal;
}

bool Object::Bool(DISPID dispid, std::initializer_list<Variant> args) {
  Variant result;
  return SUCCEEDED(Call(dispid, args, &result)) && result.ToBool();
}

Object Object::Child(DISPID dispid, std::initializer_list<Variant> args) {
  Variant result;
  // A failed call hands out a null object on the same failure slot, so the first failure is kept.
  if (FAILED(Call(dispid, args, &result))) return Object(nullptr, failure_);
  return Object(result.ToDispatch(), failure_);
}

HRESULT CreateObject(std::string_view progId, Object* out) {
  ComPtr<IDispatch> object;
  const HRESULT hr = kt::com::CreateDispatch(progId, &object);
  *out = SUCCEEDED(hr) ? Object(std::move(object)) : Object();
  return hr;
}

}  // namespace kt::act
