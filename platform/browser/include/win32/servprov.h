// IServiceProvider: how an object asks its container for a service by its
// service id (SID_...), answered as one of the service's interfaces.
#pragma once

#include "win32/unknwn.h"

inline constexpr IID IID_IServiceProvider = kt::com::Guid("{AC7A0977-47E3-49E3-825E-8076684F0638}");

struct IServiceProvider : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& kIid = IID_IServiceProvider;

  // E_NOINTERFACE for a service the container does not offer or an interface
  // the service does not answer; *ppv is null then.
  virtual HRESULT QueryService(REFGUID guidService, REFIID riid, void** ppv) = 0;

  template <class Q>
  HRESULT QueryService(REFGUID guidService, Q** pp) {
    return QueryService(guidService, Q::kIid, reinterpret_cast<void**>(pp));
  }
};
