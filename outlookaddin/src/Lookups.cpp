// The observer of the lookup calls (tests only). The lookups themselves are
// in LookupContactItem.cpp, LookupLinkedItems.cpp and LookupMailItem.cpp.
#include "Lookups.h"

#include <utility>

#include "LookupBar.h"

namespace tessaroval_addin {
namespace {
LookupObserver& Observer() {
  static LookupObserver observer;
  return observer;
}
}  // namespace

void SetLookupObserver(LookupObserver observer) { Observer() = std::move(observer); }

void TellLookupObserver(const char* name, IDispatch* window, bool inExplorer, bool dialLinks) {
  if (Observer()) Observer()(name, window, inExplorer, dialLinks);
}

}  // namespace tessaroval_addin
