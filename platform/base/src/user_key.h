// The current user's data-protection key: 32 random bytes in a private file.
#pragma once

#include <array>
#include <filesystem>

#include "win32/wintypes.h"

namespace kt::dpapi {

using UserKey = std::array<unsigned char, 32>;

// Reads the key, making it first when there is none yet (two processes doing
// so at once agree on one key). ERROR_ACCESS_DENIED for a key file that
// another user owns, that others may open or that is a link;
// ERROR_INVALID_DATA for one of the wrong size.
DWORD LoadUserKey(const std::filesystem::path& file, UserKey& key);

}  // namespace kt::dpapi
