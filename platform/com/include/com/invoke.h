// The caller's side of IDispatch: one call by dispatch id or by name.
//
//   kt::com::Variant ns;
//   hr = kt::com::Invoke(app, 0x110, DISPATCH_METHOD, &ns, {Variant("MAPI")});
//   hr = kt::com::Invoke(item, 0x37, DISPATCH_PROPERTYPUT, nullptr, {Variant("Subject")});
//   hr = kt::com::InvokeByName(item, "MessageClass", DISPATCH_PROPERTYGET, &cls);
//
// Arguments are written in their natural order; the helper reverses them into
// DISPPARAMS and, for a put, passes the last one as the named DISPID_PROPERTYPUT
// value. The arguments stay the caller's. *result is cleared first.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "com/variant_value.h"

namespace kt::com {

HRESULT Invoke(IDispatch* object, DISPID dispid, WORD flags, VARIANT* result,
               std::span<const VARIANT> args = {}, EXCEPINFO* excepInfo = nullptr, UINT* argErr = nullptr);
HRESULT Invoke(IDispatch* object, DISPID dispid, WORD flags, VARIANT* result,
               std::initializer_list<Variant> args);

// The dispatch id of a member name (GetIDsOfNames).
HRESULT GetDispId(IDispatch* object, std::string_view name, DISPID* dispid);

HRESULT InvokeByName(IDispatch* object, std::string_view name, WORD flags, VARIANT* result,
                     std::initializer_list<Variant> args = {});

// An automation object by ProgID, as clients of another program create one:
// CLSIDFromProgID, CoCreateInstance (any context) for IUnknown, then IDispatch.
HRESULT CreateDispatch(std::string_view progId, ComPtr<IDispatch>* out);

}  // namespace kt::com
