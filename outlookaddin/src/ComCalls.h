// Short forms of the automation calls the wrappers make on Outlook's objects
// and on command bars. Every call answers whether it worked, so a caller can
// skip a failed step and go on.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "com/variant_value.h"
#include "win32/comptr.h"
#include "win32/dispatch.h"

namespace tessaroval_addin {

using kt::com::Variant;

// A property get (with index arguments) into *out; false when it failed.
bool GetProp(IDispatch* object, DISPID dispid, Variant* out, std::initializer_list<Variant> args = {});
bool GetPropByName(IDispatch* object, std::string_view name, Variant* out);
// A property put; false when it failed.
bool PutProp(IDispatch* object, DISPID dispid, const Variant& value);
// A method call; the result goes to *out when given.
bool CallMethod(IDispatch* object, DISPID dispid, std::initializer_list<Variant> args = {},
                Variant* out = nullptr);

// The object a property or method gives; null when it failed or gave none.
ComPtr<IDispatch> GetObjectProp(IDispatch* object, DISPID dispid, std::initializer_list<Variant> args = {});
ComPtr<IDispatch> CallForObject(IDispatch* object, DISPID dispid, std::initializer_list<Variant> args);
// A text or a number; false when the call failed or the value does not convert.
bool GetTextProp(IDispatch* object, DISPID dispid, std::string* out);
bool GetTextByName(IDispatch* object, std::string_view name, std::string* out);
bool GetLongProp(IDispatch* object, DISPID dispid, long* out);
bool GetBoolProp(IDispatch* object, DISPID dispid, bool* out);
// A value converted to a number (text such as "100" too); false
// when it does not convert.
bool ToLong(const Variant& value, long* out);

}  // namespace tessaroval_addin
