#include "Lookups.h"

#include <utility>

namespace tessaroval_addin {
namespace {
LookupObserver& Observer() {
  static LookupObserver observer;
  return observer;
}
void Tell(const char* name, IDispatch* window, bool inExplorer, bool dialLinks) {
  if (Observer()) Observer()(name, window, inExplorer, dialLinks);
}
}  // namespace

void SetLookupObserver(LookupObserver observer) { Observer() = std::move(observer); }

}  // namespace tessaroval_addin

namespace modGlobals {

using tessaroval_addin::Tell;

void LookupContactItem(IDispatch* window, bool inExplorer) {
  Tell("LookupContactItem", window, inExplorer, false);
}
void LookupJournalItem(IDispatch* window, bool inExplorer) {
  Tell("LookupJournalItem", window, inExplorer, false);
}
void LookupTaskItem(IDispatch* window, bool inExplorer) { Tell("LookupTaskItem", window, inExplorer, false); }
void LookupAppointmentItem(IDispatch* window, bool inExplorer) {
  Tell("LookupAppointmentItem", window, inExplorer, false);
}
void LookupMailItem(IDispatch* window, bool inExplorer, bool dialLinks) {
  Tell("LookupMailItem", window, inExplorer, dialLinks);
}

}  // namespace modGlobals
