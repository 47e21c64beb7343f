// IDispatch: late-bound calls by dispatch id.
//
// Invoke's arguments come in DISPPARAMS in reverse order: rgvarg[cArgs - 1]
// is the first argument. Named arguments take the first cNamedArgs slots; the
// only one used here is DISPID_PROPERTYPUT, the value of a property put. A
// missing optional argument is VT_ERROR with DISP_E_PARAMNOTFOUND. riid is
// always IID_NULL. pVarResult may be null when the caller wants no result.
#pragma once

#include "win32/unknwn.h"
#include "win32/variant.h"

using DISPID = LONG;
using MEMBERID = DISPID;

#define DISPID_VALUE 0
#define DISPID_UNKNOWN (-1)
#define DISPID_PROPERTYPUT (-3)
#define DISPID_NEWENUM (-4)

#define DISPATCH_METHOD 0x1u
#define DISPATCH_PROPERTYGET 0x2u
#define DISPATCH_PROPERTYPUT 0x4u
#define DISPATCH_PROPERTYPUTREF 0x8u

struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
  SCODE scode;
};

// Type information is not provided by this runtime: GetTypeInfoCount answers
// 0 and GetTypeInfo E_NOTIMPL.
struct ITypeInfo;

inline constexpr IID IID_IDispatch = kt::com::Guid("{00020400-0000-0000-C000-000000000046}");

struct IDispatch : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& kIid = IID_IDispatch;

  virtual HRESULT GetTypeInfoCount(UINT* pctinfo) = 0;
  virtual HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;
  // Names compare without regard to case; an unknown name gives
  // DISP_E_UNKNOWNNAME with DISPID_UNKNOWN in its slot.
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                DISPID* rgDispId) = 0;
  virtual HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                         VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;
};
using LPDISPATCH = IDispatch*;
