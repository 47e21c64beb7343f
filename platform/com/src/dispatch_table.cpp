// DispatchTable: the automation rules of Invoke and GetIDsOfNames over a table of members.
#include <exception>

#include "com/dispatch_object.h"

namespace kt::com {
namespace {

// Only ASCII letters fold case; other characters must match exactly. The narrow name is widened
// byte by byte. For example, "Name" matches u"NAME".
bool SameNameNoCase(std::string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = static_cast<unsigned char>(a[i]), y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
    if (x != y) return false;
  }
  return true;
}

// All fields of the EXCEPINFO are zeroed, then E_FAIL and the message are set. A null `info` is
// ignored.
void Describe(EXCEPINFO* info, const char* what) {
  if (!info) return;
  *info = EXCEPINFO{};
  info->scode = E_FAIL;
  info->bstrDescription = BstrFromAnsi(what);
}

}  // namespace

// Members are keyed by dispid, so registering the same dispid again returns the existing entry.
// This lets a method and a property share one member, and the first registration's name is the one
// kept.
DispatchTable::Member& DispatchTable::Entry(std::string_view name, DISPID dispid) {
  for (Member& m : members_) {
    if (m.dispid == dispid) return m;
  }
  // A new member starts with no handlers and zero argument ranges.
  members_.push_back(Member{std::string(name), dispid, {}, 0, 0, {}, 0, 0, {}, 0, 0});
  return members_.back();
}

DispatchTable& DispatchTable::Method(std::string_view name, DISPID dispid, UINT minArgs, UINT maxArgs,
                                     Handler handler) {
  Member& m = Entry(name, dispid);
  m.method = std::move(handler);
  m.methodMin = minArgs;
  m.methodMax = maxArgs;
  return *this;
}

// A property is an indexed member that takes no positional arguments.
DispatchTable& DispatchTable::Property(std::string_view name, DISPID dispid, Handler get, PutHandler put) {
  return Indexed(name, dispid, 0, 0, std::move(get), std::move(put));
}

DispatchTable& DispatchTable::Indexed(std::string_view name, DISPID dispid, UINT minArgs, UINT maxArgs,
                                      Handler get, PutHandler put) {
  Member& m = Entry(name, dispid);
  // Only handlers that are provided are stored, so a null handler keeps any earlier one. The
  // getter and setter registered in one call share the same argument range.
  if (get) {
    m.get = std::move(get);
    m.getMin = minArgs;
    m.getMax = maxArgs;
  }
  if (put) {
    m.put = std::move(put);
    m.putMin = minArgs;
    m.putMax = maxArgs;
  }
  return *this;
}

const DispatchTable::Member* DispatchTable::Find(DISPID dispid) const {
  for (const Member& m : members_) {
    if (m.dispid == dispid) return &m;
  }
  return nullptr;
}

// Find by name returns the first match. GetIDsOfNames keeps the last match.
const DispatchTable::Member* DispatchTable::Find(std::string_view name) const {
  std::u16string wide(name.begin(), name.end());
  for (const Member& m : members_) {
    if (SameNameNoCase(m.name, wide)) return &m;
  }
  return nullptr;
}

HRESULT DispatchTable::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, DISPID* ids) const {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  // A call with zero names is rejected outright.
  if (!names || !ids || count == 0) return E_INVALIDARG;
  const Member* found = nullptr;
  if (names[0]) {
    std::u16string_view name(names[0]);
    for (const Member& m : members_) {
      if (SameNameNoCase(m.name, name)) found = &m;
    }
  }
  ids[0] = found ? found->dispid : DISPID_UNKNOWN;
  // Members here have no named parameters.
  for (UINT i = 1; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  // `ids[0]` is filled even when the call fails. Passing extra names makes the result
  // DISP_E_UNKNOWNNAME even if the first name matched.
  return found && count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
}

HRESULT DispatchTable::Invoke(DISPID dispid, REFIID riid, WORD flags, DISPPARAMS* params, VARIANT* result,
                              EXCEPINFO* excepInfo, UINT* argErr) const {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  // Checking cNamedArgs <= cArgs keeps the positional count below from underflowing.
  if (!params || params->cNamedArgs > params->cArgs || (params->cArgs > 0 && !params->rgvarg) ||
      (params->cNamedArgs > 0 && !params->rgdispidNamedArgs)) {
    return E_INVALIDARG;
  }
  const Member* m = Find(dispid);
  // When `accept_unknown_` is set, an unknown dispid succeeds and `result` is left untouched.
  if (!m) return accept_unknown_ ? S_OK : DISP_E_MEMBERNOTFOUND;

  const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  const Handler* call = nullptr;
  UINT minArgs = 0, maxArgs = 0;
  if (put) {
    if (!m->put) return DISP_E_MEMBERNOTFOUND;
    // A put must carry exactly one named argument, DISPID_PROPERTYPUT. It sits in rgvarg[0], which
    // is passed to the put handler as the new value.
    if (params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
      return DISP_E_PARAMNOTFOUND;
    minArgs = m->putMin;
    maxArgs = m->putMax;
  } else {
    // When both flags are set, as in DISPATCH_METHOD | DISPATCH_PROPERTYGET, the method is chosen
    // over the getter.
    if ((flags & DISPATCH_METHOD) && m->method) {
      call = &m->method;
      minArgs = m->methodMin;
      maxArgs = m->methodMax;
    } else if ((flags & DISPATCH_PROPERTYGET) && m->get) {
      call = &m->get;
      minArgs = m->getMin;
      maxArgs = m->getMax;
    } else {
      return DISP_E_MEMBERNOTFOUND;
    }
    if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
  }
  const UINT positional = params->cArgs - params->cNamedArgs;
  // The positional count excludes the put value. For example, a put with cArgs 2 and one named
  // argument has one positional argument, which passes an indexed member with range 1..1.
  if (positional < minArgs || positional > maxArgs) return DISP_E_BADPARAMCOUNT;

  DispArgs args(*params, argErr);
  VARIANT scratch;
  VariantInit(&scratch);
  // `scratch` stands in when the caller wants no result, so a handler can always write through
  // `out`. It is cleared before returning.
  VARIANT* out = result ? result : &scratch;
  VariantInit(out);
  HRESULT hr;
  try {
    // Any exception from a handler becomes DISP_E_EXCEPTION, with its message placed in
    // `excepInfo`.
    hr = put ? m->put(args, params->rgvarg[0]) : (*call)(args, out);
  } catch (const std::exception& e) {
    Describe(excepInfo, e.what());
    hr = DISP_E_EXCEPTION;
  } catch (...) {
    Describe(excepInfo, "unexpected error");
    hr = DISP_E_EXCEPTION;
  }
  // On failure any partial result is cleared, so the caller never receives a value alongside a
  // failure code.
  if (FAILED(hr)) VariantClear(out);
  VariantClear(&scratch);
  return hr;
}

}  // namespace kt::com
