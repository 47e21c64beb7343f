// The stored-text rule of the client (client/StoredText.h), by the names the
// group dial list's code uses.
#pragma once

#include "client/StoredText.h"

namespace kt::console {

using kt::client::CutStoredText;
using kt::client::TrimStoredName;
using kt::client::ValidateStoredText;

}  // namespace kt::console
