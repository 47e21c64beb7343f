// Failure on demand, for tests: the next matching call fails with a chosen
// HRESULT, as if the object or the runtime had failed. The system's callers
// are specified to skip a failed step and go on, and this is how tests reach
// those paths without any test code in the callers.
//
//   kt::com::FailNext(kt::com::Call::Create, REGDB_E_CLASSNOTREG);
//   kt::com::FailNext(kt::com::Failure(kt::com::Call::PropertyGet, E_FAIL).Dispid(0x3A08).Times(2));
//
// Calls that consult it: Initialize (CoInitialize, CoInitializeEx,
// OleInitialize), Create (CoCreateInstance, CoGetClassObject; guid = the
// CLSID), QueryInterface (every object built on kt::com::ComObject; guid = the
// IID), and on objects built on kt::com::DispatchObject: Invoke (any Invoke),
// Method, PropertyGet and PropertyPut (by the Invoke flags; dispid filters).
// Out-of-process proxies consult it through InjectedFailure as well.
// Each rule fails `times` matching calls (kForever: until cleared), then goes.
// Rules are process-wide and thread-safe; the oldest matching rule is used.
#pragma once

#include <optional>

#include "win32/dispatch.h"

namespace kt::com {

enum class Call { Initialize, Create, QueryInterface, Invoke, Method, PropertyGet, PropertyPut };

struct Failure {
  static constexpr int kForever = -1;

  Failure(Call c, HRESULT h) : call(c), hr(h) {}
  // Create: only this CLSID; QueryInterface: only this IID.
  Failure& Guid(REFGUID g) {
    guid = g;
    return *this;
  }
  // Invoke kinds: only this member.
  Failure& Dispid(DISPID d) {
    dispid = d;
    return *this;
  }
  Failure& Times(int n) {
    times = n;
    return *this;
  }

  Call call;
  HRESULT hr;
  std::optional<GUID> guid;
  std::optional<DISPID> dispid;
  int times = 1;
};

void FailNext(const Failure& rule);
void FailNext(Call call, HRESULT hr);
// Forgets every rule (tests call it in TearDown).
void ClearFailures();

// The HRESULT a rule makes this call fail with (and the rule used up), or S_OK.
HRESULT InjectedFailure(Call call, const GUID* guid = nullptr);
HRESULT InjectedInvokeFailure(DISPID dispid, WORD flags);

}  // namespace kt::com
