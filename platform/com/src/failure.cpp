// The failure hook: rules that make matching calls fail, for tests.
#include "com/failure.h"

#include <list>
#include <mutex>

namespace kt::com {
namespace {

std::mutex g_rules_lock;
// Kept in the order FailNext added them; Take scans from the front, so the oldest matching rule
// fires first.
std::list<Failure> g_rules;  // guarded by g_rules_lock; oldest first

// Call::Invoke matches any flags. A PropertyPut rule also matches DISPATCH_PROPERTYPUTREF. Any
// other Call kind never matches an Invoke.
bool InvokeMatches(Call call, WORD flags) {
  switch (call) {
    case Call::Invoke:
      return true;
    case Call::Method:
      return (flags & DISPATCH_METHOD) != 0;
    case Call::PropertyGet:
      return (flags & DISPATCH_PROPERTYGET) != 0;
    case Call::PropertyPut:
      return (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    default:
      return false;
  }
}

// Uses up the first rule that `matches` accepts; S_OK when none does.
template <class Match>
HRESULT Take(Match matches) {
  std::lock_guard<std::mutex> hold(g_rules_lock);
  for (auto it = g_rules.begin(); it != g_rules.end(); ++it) {
    if (!matches(*it)) continue;
    HRESULT hr = it->hr;
    // A kForever rule stays in the list. A rule with times 2 fires twice: the first match takes it
    // to 1, and the second takes it to 0 and erases it.
    if (it->times != Failure::kForever && --it->times <= 0) g_rules.erase(it);
    return hr;
  }
  return S_OK;
}

}  // namespace

void FailNext(const Failure& rule) {
  // A rule with zero uses could never fire, so it is not stored.
  if (rule.times == 0) return;
  std::lock_guard<std::mutex> hold(g_rules_lock);
  g_rules.push_back(rule);
}

void FailNext(Call call, HRESULT hr) { FailNext(Failure(call, hr)); }

void ClearFailures() {
  std::lock_guard<std::mutex> hold(g_rules_lock);
  g_rules.clear();
}

HRESULT InjectedFailure(Call call, const GUID* guid) {
  return Take([&](const Failure& rule) {
    // A rule without a guid matches any guid, null included. A rule with a guid needs a non-null,
    // equal guid.
    return rule.call == call && (!rule.guid || (guid && *rule.guid == *guid));
  });
}

HRESULT InjectedInvokeFailure(DISPID dispid, WORD flags) {
  return Take([&](const Failure& rule) {
    // A rule without a dispid matches every dispid.
    return InvokeMatches(rule.call, flags) && (!rule.dispid || *rule.dispid == dispid);
  });
}

}  // namespace kt::com
