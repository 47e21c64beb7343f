// What the ACT! import and the ACT! call note share.
#pragma once

#include <cstddef>
#include <string>

#include "act/automation.h"

namespace kt::console {

// Texts read from ACT! are cut to these lengths: a contact's fields as the
// import cuts them, and a list of record ids to this many ids.
inline constexpr std::size_t kActFieldMax = 128;
inline constexpr std::size_t kActMaxIds = 10000;
inline constexpr std::size_t kActIdsMax = kActMaxIds * kt::act::kRecordIdLength;

// True when a program "act.exe" runs.
bool ActProcessRunning();

// Creates the ACT! object of `prog_id`; a failure (ACT! not serving, or not
// answering) is logged for `caller`.
HRESULT CreateActObject(const char* prog_id, kt::act::Object* object, const char* caller);

// Logs the first failed ACT! call of `object` and its relatives, if any, for `caller`.
void LogActFailure(kt::act::Object& object, const char* caller);

}  // namespace kt::console
