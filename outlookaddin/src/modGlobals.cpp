// The settings variables and the registry encoding of the add-in's 16-bit values.
#include "modGlobals.h"

#include <charconv>
#include <cstdio>

namespace modGlobals {

std::string gInstallPath;
std::string gAppName;
std::string gAppExecName;
std::int16_t gEnableDebug = 0;
std::int16_t gShowZL = 0;
std::int16_t gEnableZL = 0;
std::int16_t gEnableTBEI = 1;
std::int16_t gEnableTBCTI = 1;
std::int16_t gEnableTBCLI = 1;
std::int16_t gEnableTBJI = 1;
std::int16_t gEnableTBTI = 1;
std::int16_t gEnableDL = 1;
std::int16_t gEnableDLZL = 0;
std::int16_t gEnableJLog = 1;
bool gPopupMenusSupported = true;
std::int16_t gUsePopupMenus = 1;
std::int16_t gStandardToolbar = 1;
std::int16_t gTBRowIdx = -1;
std::int16_t gTBLeft = 0;
std::int16_t gAfterMove = 1;
std::string gLastEntryID;
bool gMailUnsent = false;

// The value's decimal digits read as hexadecimal digits. The encoding has no
// form for a negative number: one is stored as 0 (a toolbar left of the
// primary screen comes back at its left edge).
std::uint32_t EncodeSetting(std::int16_t value) {
  if (value < 0) return 0;
  char digits[8] = {};
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, static_cast<int>(value));
  std::uint32_t stored = 0;
  std::from_chars(digits, end, stored, 16);
  return stored;
}

// The DWORD's hexadecimal digits read as a decimal number: fails for a digit
// A to F and above 32767, leaving *value as it was.
bool DecodeSetting(std::uint32_t stored, std::int16_t* value) {
  char digits[16] = {};
  const int length = std::snprintf(digits, sizeof digits, "%X", stored);
  if (length <= 0) return false;
  int decimal = 0;
  const auto [end, ec] = std::from_chars(digits, digits + length, decimal, 10);
  if (ec != std::errc() || end != digits + length || decimal > 32767) return false;
  *value = static_cast<std::int16_t>(decimal);
  return true;
}

}  // namespace modGlobals
