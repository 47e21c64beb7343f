// The contact lookups the wrappers call: each shows on the bar of the window
// it is given (an Explorer when inExplorer, else an Inspector) the contact
// behind the window's item. They report nothing to their caller.
#pragma once

#include <functional>
#include <string>

#include "win32/dispatch.h"

namespace modGlobals {

void LookupContactItem(IDispatch* window, bool inExplorer);
void LookupJournalItem(IDispatch* window, bool inExplorer);
void LookupTaskItem(IDispatch* window, bool inExplorer);
void LookupAppointmentItem(IDispatch* window, bool inExplorer);
// linksAllowed: an item window may put dial links into the mail.
void LookupMailItem(IDispatch* window, bool inExplorer, bool linksAllowed);

}  // namespace modGlobals

namespace tessaroval_addin {

// Told of each lookup call: its name ("LookupMailItem"), the window, the
// in-explorer flag and the dial-link flag (false for the others). Tests only.
using LookupObserver =
    std::function<void(const std::string& name, IDispatch* window, bool inExplorer, bool dialLinks)>;
void SetLookupObserver(LookupObserver observer);

}  // namespace tessaroval_addin
