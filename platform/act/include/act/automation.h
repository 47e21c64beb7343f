// Typed calls of ACT!'s automation members, as the client makes them.
//
//   kt::act::Object app;
//   if (FAILED(kt::act::CreateObject(kt::act::kAppObjectProgId, &app))) return;
//   if (!app.Bool(kt::act::dispid::kDatabaseLoaded)) return;
//   kt::act::Object views = app.Child(kt::act::dispid::kViews);
//   std::string name = view.Text(kt::act::dispid::kFieldOfCurrent, {Variant(26)}, 127);
//
// Members are read as Basic reads them (DISPATCH_METHOD | DISPATCH_PROPERTYGET),
// so methods and property gets are called alike. A failed call answers an
// empty text, the fallback number, false or the null object, and is kept in
// the object's Failure() until it is taken; calls on a null object fail with
// E_POINTER. Texts are UTF-8, cut to the bytes the caller allows (never inside
// a character): they come from another program.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "act/dispids.h"
#include "com/variant_value.h"

namespace kt::act {

using kt::com::Variant;

class Object {
 public:
  Object() = default;
  explicit Object(ComPtr<IDispatch> object) : object_(std::move(object)) {}
  // An object whose failures go to `failure`, shared with other objects.
  Object(ComPtr<IDispatch> object, std::shared_ptr<HRESULT> failure)
      : object_(std::move(object)), failure_(std::move(failure)) {}

  explicit operator bool() const { return object_ != nullptr; }
  IDispatch* Get() const { return object_.Get(); }

  // Calls a member and keeps its result in *result (may be null).
  HRESULT Call(DISPID dispid, std::initializer_list<Variant> args = {}, VARIANT* result = nullptr);
  // Sets a property.
  HRESULT Put(DISPID dispid, const Variant& value);

  std::string Text(DISPID dispid, std::initializer_list<Variant> args = {}, std::size_t max = 4096);
  long Long(DISPID dispid, std::initializer_list<Variant> args = {}, long fallback = -1);
  bool Bool(DISPID dispid, std::initializer_list<Variant> args = {});
  // The object a member answers; the null object when it answers none.
  Object Child(DISPID dispid, std::initializer_list<Variant> args = {});

  // The first failure since the last take (S_OK when none), shared with the
  // objects this one handed out.
  HRESULT Failure() const { return *failure_; }
  HRESULT TakeFailure() { return std::exchange(*failure_, S_OK); }

 private:
  HRESULT Note(HRESULT hr);

  ComPtr<IDispatch> object_;
  std::shared_ptr<HRESULT> failure_ = std::make_shared<HRESULT>(S_OK);
};

// Creates an ACT! object by ProgID (kAppObjectProgId, kDatabaseProgId).
HRESULT CreateObject(std::string_view progId, Object* out);

}  // namespace kt::act
