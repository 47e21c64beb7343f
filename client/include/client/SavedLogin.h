// The saved log-in: the user id, the passcode and the automatic log-in flag
// that the user asked the client to remember, kept per user in AutoLoginFlag,
// PID (the passcode's protected form, ScramblePasscode) and UID.
//
// Credentials that an older installation left in the file "reg" of the
// install folder ("<stored passcode>,<user id>[,<auto-login flag>]") are
// read once, moved into the registry in the protected form, and the file is
// then removed, so that no passcode stays on disk in a readable form.
#pragma once

#include <string>
#include <string_view>

namespace kt::client {

inline constexpr char kLegacyCredentialsFile[] = "reg";

class SavedLogin {
 public:
  SavedLogin() = default;
  ~SavedLogin();  // wipes the passcode
  SavedLogin(const SavedLogin&) = delete;
  SavedLogin& operator=(const SavedLogin&) = delete;

  // Reads the saved credentials; 1 with usable ones (then the user id,
  // lower-cased, and the passcode are copied out), else 0.
  int Load(const std::string& install_folder, std::string& user_id, std::string& passcode);
  // Writes AutoLoginFlag, PID and UID; false when any could not be written.
  bool Save();
  // A non-empty user id and a non-empty passcode replace the stored ones,
  // the flag always; then Save.
  void Set(std::string_view user_id, std::string_view passcode, int auto_login);

  const char* UserId() const { return m_szUserId; }
  const char* Passcode() const { return m_szPasscode; }
  int AutoLoginFlag() const { return m_nAutoLoginFlag; }

 private:
  // Step 3 of Load: the legacy file; false when it is missing or unusable.
  bool ReadLegacyFile(const std::string& path);
  void Clear();

  char m_szUserId[66] = {};
  char m_szPasscode[24] = {};  // as typed: digits
  int m_nAutoLoginFlag = 0;
};

}  // namespace kt::client
