// Connection points: how an object hands its events to the sinks that asked
// for them.
//
// A source object answers IConnectionPointContainer; FindConnectionPoint
// gives the connection point of one outgoing interface (CONNECT_E_NOCONNECTION
// for one it does not have). Advise connects a sink, which must answer that
// interface (CONNECT_E_CANNOTCONNECT otherwise), and gives a cookie, never 0;
// Unadvise with that cookie disconnects it, and with a cookie that is not
// connected answers CONNECT_E_NOCONNECTION. Events of a dispinterface reach the
// sink as IDispatch::Invoke calls.
#pragma once

#include "win32/unknwn.h"

struct IConnectionPointContainer;
struct IEnumConnections;
struct IEnumConnectionPoints;

inline constexpr IID IID_IConnectionPointContainer = kt::com::Guid("{B196B284-BAB4-101A-B69C-00AA00341D07}");
inline constexpr IID IID_IConnectionPoint = kt::com::Guid("{B196B286-BAB4-101A-B69C-00AA00341D07}");

struct CONNECTDATA {
  IUnknown* pUnk;
  DWORD dwCookie;
};

struct IConnectionPoint : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& kIid = IID_IConnectionPoint;

  virtual HRESULT GetConnectionInterface(IID* pIID) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) = 0;
  virtual HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) = 0;
  virtual HRESULT Unadvise(DWORD dwCookie) = 0;
  // Enumeration is not provided (E_NOTIMPL).
  virtual HRESULT EnumConnections(IEnumConnections** ppEnum) = 0;
};

struct IConnectionPointContainer : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& kIid = IID_IConnectionPointContainer;

  // Enumeration is not provided (E_NOTIMPL).
  virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) = 0;
  virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) = 0;
};
