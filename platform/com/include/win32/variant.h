// VARIANT, the automation value, and DATE.
//
// Kinds: VT_EMPTY, VT_NULL, VT_I2, VT_I4, VT_UI1, VT_BOOL, VT_BSTR, VT_DATE,
// VT_ERROR, VT_DISPATCH, VT_UNKNOWN, VT_VARIANT (inside arrays and by
// reference), one-dimensional arrays (VT_ARRAY | element kind, see
// safearray.h) and references (VT_BYREF | kind) to any of them. VT_R4 and
// VT_R8 are carried, cleared and copied but not converted.
//
// A VARIANT owns what it holds (a BSTR, an interface reference, an array)
// unless it is VT_BYREF, which points at storage its creator owns.
// VariantClear frees what is owned and leaves VT_EMPTY.
//
// A missing optional argument of an Invoke is VT_ERROR with DISP_E_PARAMNOTFOUND.
// VARIANT_BOOL is VARIANT_TRUE (-1) or VARIANT_FALSE (0).
//
// DATE counts days since 1899-12-30 00:00 local time; the fraction is the time
// of day (for days before that date the fraction still counts forward: -1.25
// is 1899-12-29 06:00).
#pragma once

#include <cstdint>

#include "win32/bstr.h"
#include "win32/clock.h"
#include "win32/comerror.h"
#include "win32/wintypes.h"

struct IUnknown;
struct IDispatch;
struct SAFEARRAY;

using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
using DATE = double;
using LCID = DWORD;

#define VARIANT_TRUE (static_cast<VARIANT_BOOL>(-1))
#define VARIANT_FALSE (static_cast<VARIANT_BOOL>(0))

#define LOCALE_USER_DEFAULT 0x0400u
#define LOCALE_SYSTEM_DEFAULT 0x0800u

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_UI1 = 17,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    DATE date;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    BYTE* pbVal;
    SHORT* piVal;
    LONG* plVal;
    float* pfltVal;
    double* pdblVal;
    VARIANT_BOOL* pboolVal;
    SCODE* pscode;
    DATE* pdate;
    BSTR* pbstrVal;
    IUnknown** ppunkVal;
    IDispatch** ppdispVal;
    SAFEARRAY** pparray;
    VARIANT* pvarVal;
    void* byref;
    std::uint64_t llReserved;  // keeps the union eight bytes wide on every target
  };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;
using LPVARIANTARG = VARIANT*;

#define V_VT(v) ((v)->vt)
#define V_I2(v) ((v)->iVal)
#define V_I4(v) ((v)->lVal)
#define V_UI1(v) ((v)->bVal)
#define V_BOOL(v) ((v)->boolVal)
#define V_BSTR(v) ((v)->bstrVal)
#define V_DATE(v) ((v)->date)
#define V_ERROR(v) ((v)->scode)
#define V_DISPATCH(v) ((v)->pdispVal)
#define V_UNKNOWN(v) ((v)->punkVal)
#define V_ARRAY(v) ((v)->parray)
#define V_VARIANTREF(v) ((v)->pvarVal)
#define V_BOOLREF(v) ((v)->pboolVal)

// VariantChangeType flags.
#define VARIANT_NOVALUEPROP 0x01u
#define VARIANT_ALPHABOOL 0x02u

void VariantInit(VARIANTARG* pvarg);
// Frees what the variant owns; DISP_E_BADVARTYPE (and nothing changed) for an unknown kind.
HRESULT VariantClear(VARIANTARG* pvarg);
// Clears the destination, then copies: a BSTR or array anew, an interface with a new reference;
// a VT_BYREF source is copied as the same reference.
HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc);
// As VariantCopy, but a VT_BYREF source is copied as the value it refers to.
HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc);

// Converts to `vt` (a plain kind, not VT_BYREF). A VT_BYREF source is read
// through. Destination and source may be the same variant; the destination is
// left untouched when the conversion fails.
//   - between EMPTY, I2, I4, UI1, BOOL, DATE: by value, DISP_E_OVERFLOW when
//     it does not fit; a fraction rounds half to even; EMPTY is 0; BOOL from a
//     number is VARIANT_TRUE for anything but 0;
//   - to BSTR: decimal numbers; BOOL as "-1"/"0", or "True"/"False" with
//     VARIANT_ALPHABOOL; DATE as M/D/YYYY h:mm:ss AM (the date alone when the
//     time is midnight, the time alone for day 0); EMPTY as "";
//   - from BSTR: a decimal number (leading and trailing blanks allowed, a
//     fraction rounded), or "True"/"False" in any case for BOOL; anything else
//     is DISP_E_TYPEMISMATCH;
//   - from DISPATCH (or UNKNOWN answering IDispatch): the object's default
//     value (DISPID_VALUE) converted, unless VARIANT_NOVALUEPROP; between
//     DISPATCH and UNKNOWN by QueryInterface;
//   - ERROR converts only to I4 (its code), NULL only to NULL, an array only
//     to its own kind; EMPTY as the target clears.
HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt);
HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID lcid, USHORT wFlags,
                            VARTYPE vt);

// Local SYSTEMTIME <-> DATE. Years 100 to 9999; FALSE outside them or for an
// impossible date. VariantTimeToSystemTime rounds to the nearest second.
INT SystemTimeToVariantTime(const SYSTEMTIME* lpSystemTime, DATE* pvtime);
INT VariantTimeToSystemTime(DATE vtime, LPSYSTEMTIME lpSystemTime);
