// Variant: a VARIANT that frees what it holds, for building arguments and
// holding results.
//
//   kt::com::Variant result;
//   hr = kt::com::Invoke(view, 1315, DISPATCH_METHOD, &result, {Variant(26)});
//   std::string name = result.ToAnsi();
//
// It is a VARIANT (a Variant* is a VARIANT*), so it can be handed to every
// call that takes one. Copies are deep (VariantCopy). Texts given as
// std::string_view or const char* are in the ANSI code page, UTF-8 (see
// win32/bstr.h), and become BSTRs; ToAnsi gives UTF-8 back.
#pragma once

#include <string>
#include <string_view>

#include "win32/comptr.h"

namespace kt::com {

class Variant : public VARIANT {
 public:
  Variant() { VariantInit(this); }
  Variant(int value);                 // NOLINT: VT_I4
  Variant(SHORT value);               // NOLINT: VT_I2
  Variant(BYTE value);                // NOLINT: VT_UI1
  Variant(bool value);                // NOLINT: VT_BOOL
  Variant(const char* ansi);          // NOLINT: VT_BSTR
  Variant(std::string_view ansi);     // NOLINT: VT_BSTR
  Variant(const char16_t* text);      // NOLINT: VT_BSTR
  Variant(std::u16string_view text);  // NOLINT: VT_BSTR
  Variant(IDispatch* object);         // NOLINT: VT_DISPATCH, with its own reference
  Variant(IUnknown* object);          // NOLINT: VT_UNKNOWN, with its own reference
  Variant(const VARIANT& other);      // NOLINT: a deep copy
  Variant(const Variant& other);
  Variant(Variant&& other) noexcept;
  ~Variant();
  Variant& operator=(const Variant& other);
  Variant& operator=(Variant&& other) noexcept;

  static Variant Date(DATE date);
  static Variant Error(SCODE code);
  // The missing optional argument: VT_ERROR with DISP_E_PARAMNOTFOUND.
  static Variant Missing();
  // Takes over an array (VT_ARRAY | its kind); the array is freed with the Variant.
  static Variant Array(SAFEARRAY* array);
  // Takes over a BSTR.
  static Variant AttachBstr(BSTR text);
  // References to the caller's storage (VT_BYREF), for arguments a callee writes.
  static Variant ByRef(VARIANT_BOOL* flag);
  static Variant ByRef(VARIANT* value);
  static Variant ByRef(LONG* value);
  static Variant ByRef(BSTR* text);

  void Clear();
  // Hands the value over to *out (which must hold nothing) and leaves this empty.
  void Detach(VARIANT* out);
  // Converts in place (VariantChangeType); unchanged when it fails.
  HRESULT ChangeType(VARTYPE vt, USHORT flags = 0);

  // The value read through VT_BYREF and converted; empty text, 0 or false
  // when it does not convert.
  std::string ToAnsi() const;
  std::u16string ToText() const;
  LONG ToLong() const;
  bool ToBool() const;
  // The held object (VT_DISPATCH, or VT_UNKNOWN answering IDispatch), or null.
  ComPtr<IDispatch> ToDispatch() const;

  bool IsMissing() const;
  bool IsEmpty() const { return vt == VT_EMPTY; }

 private:
  static Variant Reference(VARTYPE kind, void* target);
};

}  // namespace kt::com
