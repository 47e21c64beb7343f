// Small helpers the host's automation objects share: results of each kind,
// text arguments as UTF-8 (the store's encoding), members callable both as a
// method and as a property get, and how an object handed back by a client is
// recognised (by its EntryID, as the client may pass any of the host's items).
#pragma once

#include <string>
#include <string_view>

#include "com/dispatch_object.h"
#include "win32/comptr.h"

namespace kt::outlookhost {

HRESULT ReturnText(VARIANT* result, std::string_view utf8);
HRESULT ReturnLong(VARIANT* result, long value);
HRESULT ReturnBool(VARIANT* result, bool value);
// The object with its own reference, or a null VT_DISPATCH (S_OK) for none.
HRESULT ReturnObject(VARIANT* result, IDispatch* object);

// The value of a property put, read with the conversions of DispArgs as its argument 0.
class PutValue {
 public:
  explicit PutValue(const VARIANT& value)
      : value_(value), params_{&value_, nullptr, 1, 0}, args_(params_, nullptr) {}
  PutValue(const PutValue&) = delete;
  PutValue& operator=(const PutValue&) = delete;
  const kt::com::DispArgs& args() const { return args_; }

 private:
  VARIANT value_;  // a shallow copy: the caller's value stays the caller's
  DISPPARAMS params_;
  kt::com::DispArgs args_;
};

// Argument i as UTF-8 text.
HRESULT ArgText(const kt::com::DispArgs& args, UINT i, std::string* utf8);

// Registers `handler` both as a method and as a property get with arguments,
// so that either way of calling it works.
void MethodOrGet(kt::com::DispatchTable& table, std::string_view name, DISPID dispid, UINT minArgs,
                 UINT maxArgs, const kt::com::DispatchTable::Handler& handler);

// The EntryID of an item or folder object (its EntryID property); empty when it has none.
std::string EntryIdOf(IDispatch* object);

}  // namespace kt::outlookhost
