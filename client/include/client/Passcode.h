// The remembered passcode is stored protected with the user's own key, as
// hex text that fits a registry value or a line of the credentials file.
#pragma once

#include <string>
#include <string_view>

namespace kt::client {

// False (and `stored` untouched) when the passcode cannot be protected.
bool ScramblePasscode(std::string_view passcode, std::string& stored);
// False (and `passcode` untouched) when `stored` is not a form this user made.
bool UnscramblePasscode(std::string_view stored, std::string& passcode);

}  // namespace kt::client
