// DispArgs: the arguments of one Invoke, read in the order the caller wrote
// them (argument 0 is the first), with the conversions and checks every
// automation member needs.
//
// A getter converts the argument to the wanted kind (reading through
// VT_BYREF). It fails with DISP_E_PARAMNOTOPTIONAL when the argument is
// missing (beyond the count, or VT_ERROR DISP_E_PARAMNOTFOUND) and with
// DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW when it does not convert; on a
// failure it stores the argument's DISPPARAMS index in *puArgErr, as Invoke
// reports it. An Optional... getter answers the fallback for a missing argument.
#pragma once

#include <string>

#include "win32/comptr.h"

namespace kt::com {

class DispArgs {
 public:
  DispArgs(const DISPPARAMS& params, UINT* argErr);

  UINT Count() const { return count_; }
  // Absent, or passed as VT_ERROR DISP_E_PARAMNOTFOUND.
  bool Missing(UINT i) const;
  // The argument as passed (null beyond the count).
  const VARIANT* Raw(UINT i) const;

  // A converted copy of the argument in *out (which the caller clears).
  HRESULT Get(UINT i, VARTYPE vt, VARIANT* out) const;
  HRESULT GetLong(UINT i, LONG* out) const;
  HRESULT GetShort(UINT i, SHORT* out) const;
  HRESULT GetBool(UINT i, bool* out) const;
  HRESULT GetDate(UINT i, DATE* out) const;
  HRESULT GetText(UINT i, std::u16string* out) const;
  HRESULT GetAnsi(UINT i, std::string* out) const;
  // The object passed (VT_DISPATCH, or VT_UNKNOWN answering IDispatch); a null object is allowed.
  HRESULT GetDispatch(UINT i, ComPtr<IDispatch>* out) const;
  HRESULT GetUnknown(UINT i, ComPtr<IUnknown>* out) const;
  // The array passed (VT_ARRAY | any kind, also by reference); not a copy: it stays the caller's.
  HRESULT GetArray(UINT i, SAFEARRAY** out) const;

  HRESULT OptionalLong(UINT i, LONG fallback, LONG* out) const;
  HRESULT OptionalText(UINT i, std::u16string_view fallback, std::u16string* out) const;

  // Writes through a by-reference argument: VT_BYREF | VT_VARIANT takes a copy
  // of value; VT_BYREF | kind takes value converted to that kind.
  // DISP_E_TYPEMISMATCH when the argument is not by reference.
  HRESULT SetRef(UINT i, const VARIANT& value) const;

 private:
  HRESULT Fail(UINT i, HRESULT hr) const;
  UINT Slot(UINT i) const { return total_ - 1 - i; }

  VARIANT* rgvarg_;
  UINT total_;
  UINT count_;
  UINT* arg_err_;
};

}  // namespace kt::com
