// The text form of a registry hive file.
//
//   TESSAROVAL REGISTRY 1
//   ; comment lines and blank lines are ignored
//   [SOFTWARE\Tessaroval\Tessaroval]
//   @ = sz:"default value"
//   "InstallPath" = sz:"/opt/tessaroval"
//   "ShowZL" = dword:00000001
//   "AuthCode" = hex:4b,54,44,50
//   "Raw" = hex(1):41,42
//   END
//
// A key line names the full path of a key, parts joined by "\" ("[]" is the
// hive's top key); it is followed by that key's values in creation order.
// Keys come in creation order, each before its subkeys; a key whose parents
// were not listed gets them implicitly. In key names "%", "\" and control
// bytes are written as %XX. Value names and texts are quoted: \\, \" and \xNN
// for control bytes. sz: is a REG_SZ whose data ends in one NUL (not written);
// dword: is a 4-byte REG_DWORD; hex: is REG_BINARY; hex(N): is any other type
// or length. The END line marks a complete file: without it the file was cut short.
#pragma once

#include <string>
#include <string_view>

#include "reg_key.h"

namespace kt::registry {

// Fills the empty `root` from `text`. On a damaged or over-large text it
// returns false with a message naming the line; `root` is then undefined.
bool ParseHive(std::string_view text, RegKey& root, std::string* error);

std::string FormatHive(const RegKey& root);

}  // namespace kt::registry
