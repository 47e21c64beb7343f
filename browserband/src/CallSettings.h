// The call settings of the direct call request route, kept in QV_PLUGIN_KEY:
// the moderator's PIN (AuthCode, protected for the current user), the own
// call-back number and extension, the service's host and port, and the
// reseller id. Every value is read with its own open and close of the key.
#pragma once

#include <cstddef>

inline constexpr char kAuthCodeValue[] = "AuthCode";
inline constexpr char kModPhone1Value[] = "ModPhone1";
inline constexpr char kModPhone1ExtValue[] = "ModPhone1Ext";
inline constexpr char kServerNameValue[] = "ServerName";
inline constexpr char kServerPortValue[] = "ServerPort";
inline constexpr char kResellerIdValue[] = "ResellerId";

// Results of ReadCallSettings.
inline constexpr int kCallSettingsComplete = 1;
inline constexpr int kCallSettingsNoOwnNumber = -1;
inline constexpr int kCallSettingsNoPin = -2;

// Results of CheckPinText: 1 valid (4 to 14 digits); -2 empty; -1 shorter
// than 4 or longer than 14; 0 a non-digit within the right length.
int CheckPinText(const char* text);

// What ReadCallSettings fills in. The PIN is wiped when the object goes.
struct CallSettings {
  char pin[21] = {};
  char server[64] = {};
  int server_port = 0;
  char own_number[21] = {};  // the normalised 10 digits
  char own_extension[21] = {};
  int reseller_id = 0;

  CallSettings() = default;
  ~CallSettings();
  CallSettings(const CallSettings&) = delete;
  CallSettings& operator=(const CallSettings&) = delete;
};

// Reads the call settings: kCallSettingsNoPin when no valid PIN is stored,
// kCallSettingsNoOwnNumber when no valid own number is, else
// kCallSettingsComplete. A PIN an older version stored as plain text is
// stored again in the protected form when it is read.
int ReadCallSettings(CallSettings* settings);

// Overwrites `size` bytes so that the compiler cannot leave them out.
void WipeSecret(void* data, std::size_t size);
