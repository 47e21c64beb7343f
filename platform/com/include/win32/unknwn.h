// IUnknown and IClassFactory.
//
// Every interface here is a struct of pure virtual functions that names its
// identity (kIid) and the interface it extends (Base), so that generic code
// (ComPtr, kt::com::ComObject) can find both. The IIDs are the platform's.
//
// The rules every object keeps: QueryInterface for IID_IUnknown always
// answers the same pointer (the object's identity); a successful
// QueryInterface adds a reference; asking for an interface the object has,
// from any of its interfaces, succeeds; a failed one sets *ppv to null and
// answers E_NOINTERFACE (E_POINTER when ppv itself is null).
#pragma once

#include "win32/comerror.h"
#include "win32/guid.h"
#include "win32/wintypes.h"

inline constexpr IID IID_IUnknown = kt::com::Guid("{00000000-0000-0000-C000-000000000046}");
inline constexpr IID IID_IClassFactory = kt::com::Guid("{00000001-0000-0000-C000-000000000046}");

struct IUnknown {
  static constexpr const IID& kIid = IID_IUnknown;

  virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

  // Typed form: asks for Q's interface.
  template <class Q>
  HRESULT QueryInterface(Q** pp) {
    return QueryInterface(Q::kIid, reinterpret_cast<void**>(pp));
  }
};
using LPUNKNOWN = IUnknown*;

struct IClassFactory : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& kIid = IID_IClassFactory;

  // pUnkOuter is for aggregation, which no class here supports (CLASS_E_NOAGGREGATION).
  virtual HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
  virtual HRESULT LockServer(BOOL fLock) = 0;
};
