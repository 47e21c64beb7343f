// Reading and writing the values of QV_SETTINGS_KEY by their descriptions
// (qvshared/QvSettings.h), with the seeding rule: a per-user value that is
// missing, of another type or too long for its buffer is taken from the
// machine-wide value of the same name, else from its default, and written
// back per user.
//
// Registry failures are silent: a value that cannot be read takes its
// default, one that cannot be written is not written. Two things are logged
// once per process to "ERROR.LOG": a hive the registry refuses as damaged
// (the client then runs on the other hive and the defaults) and a value too
// long for its buffer (it counts as missing).
#pragma once

#include <string>
#include <string_view>

#include "qvshared/QvSettings.h"

namespace kt::client {

// The value by its scope: seeded, machine-wide only or per user only.
DWORD ReadSettingDword(const QV_SETTINGS_VALUE& value);
std::string ReadSettingText(const QV_SETTINGS_VALUE& value);

// One hive alone; false when the value is missing, of another type or too long.
bool ReadUserDword(const QV_SETTINGS_VALUE& value, DWORD& out);
bool ReadMachineDword(const QV_SETTINGS_VALUE& value, DWORD& out);
bool ReadUserText(const QV_SETTINGS_VALUE& value, std::string& out);
bool ReadMachineText(const QV_SETTINGS_VALUE& value, std::string& out);
// Whether the per-user value exists, whatever its type or content.
bool UserValueExists(const QV_SETTINGS_VALUE& value);

// Per-user writes create the key when missing; true when written.
bool WriteUserDword(const QV_SETTINGS_VALUE& value, DWORD data);
bool WriteUserText(const QV_SETTINGS_VALUE& value, std::string_view data);
bool DeleteUserValue(const QV_SETTINGS_VALUE& value);
// Machine-wide: only where the machine hive may be written.
bool WriteMachineText(const QV_SETTINGS_VALUE& value, std::string_view data);

// A value of another key (the browser's proxy, the default mail program);
// `size` bytes for a text with its terminator. False when missing, of
// another type or too long.
bool ReadRegistryDword(HKEY root, const char* key, const char* name, DWORD& out);
bool ReadRegistryText(HKEY root, const char* key, const char* name, DWORD size, std::string& out);
bool RegistryKeyExists(HKEY root, const char* key);

// The value's default text (the build's server host for SvrIp).
std::string DefaultText(const QV_SETTINGS_VALUE& value);

}  // namespace kt::client
