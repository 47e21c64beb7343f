/*
 * Loads the saved user id, passcode and auto-login flag, first from the user's settings and
 * otherwise from an older credentials file in the installation folder. A file that is used is
 * moved into the settings and deleted once the settings read back the same user id. The values
 * live in fixed buffers of the object; the passcode buffer is zeroed on Clear and on destruction.
 * Every temporary string holding a passcode or file text is wiped before it is dropped. Save
 * writes all three values, and Set changes them and saves at once.
 */
#include "client/SavedLogin.h"

#include <string.h>

#include <vector>

#include "client/CommandLine.h"
#include "client/LogMessage.h"
#include "client/Passcode.h"
#include "client/PendingRequest.h"
#include "client/SettingsStore.h"
#include "client/Validation.h"
#include "win32/files.h"

namespace kt::client {
namespace {

// explicit_bzero is a zeroing call the compiler may not remove as a dead store, so the bytes are
// gone before the string is cleared.
void Wipe(std::string& text) {
  explicit_bzero(text.data(), text.size());
  text.clear();
}

// The passcode of a stored form: the protected form, or the digits an older
// installation wrote as they were typed.
bool PasscodeOfLegacyToken(const std::string& token, std::string& passcode) {
  if (UnscramblePasscode(token, passcode)) return true;
  if (ValidateDigits(token) != kValid) return false;
  passcode = token;
  return true;
}

}  // namespace

SavedLogin::~SavedLogin() { explicit_bzero(m_szPasscode, sizeof m_szPasscode); }

void SavedLogin::Clear() {
  explicit_bzero(m_szPasscode, sizeof m_szPasscode);
  m_szUserId[0] = '\0';
  m_nAutoLoginFlag = 0;
}

// Only the file's first line counts: a passcode token, the user id, and an optional digits-only
// auto-login flag that becomes 0 when absent or not digits. A missing file fails quietly, and any
// other unusual state is logged. A field that CopyField will not take makes the file unusable.
bool SavedLogin::ReadLegacyFile(const std::string& path) {
  std::string text;
  const kt::files::DataFileState state = kt::files::ReadDataFile(path, kt::files::kDataFileMax, text);
  if (state != kt::files::DataFileState::kRegular) {
    if (state != kt::files::DataFileState::kMissing) {
      LogMessage("%s %s (LoadSavedLogin())", path.c_str(),
                 kt::files::DataFileProblem(state, kt::files::kDataFileMax).c_str());
    }
    return false;
  }
  if (text.empty()) return false;
  std::string line = text.substr(0, text.find('\n'));
  Wipe(text);
  std::vector<std::string> tokens = SplitCommandLine(line);
  Wipe(line);
  std::string passcode;
  const bool usable = tokens.size() >= 2 && ValidateText(tokens[0]) == kValid &&
                      PasscodeOfLegacyToken(tokens[0], passcode) && ValidateText(tokens[1]) == kValid &&
                      CopyField(m_szPasscode, passcode) && CopyField(m_szUserId, tokens[1]);
  if (usable)
    m_nAutoLoginFlag =
        tokens.size() > 2 && ValidateDigits(tokens[2]) == kValid ? LeadingNumber(tokens[2]) : 0;
  // Temporaries are wiped whether or not the file was usable.
  Wipe(passcode);
  for (std::string& token : tokens) Wipe(token);
  return usable;
}

int SavedLogin::Load(const std::string& install_folder, std::string& user_id, std::string& passcode) {
  Clear();
  DWORD flag = 0;
  // Read first, but the Clear before the fallback below drops it, so a legacy load takes the flag
  // from the file.
  if (ReadUserDword(qv_settings::AutoLoginFlag, flag)) m_nAutoLoginFlag = static_cast<int>(flag);

  bool found = false;
  bool from_file = false;
  std::string stored;
  if (ReadUserText(qv_settings::PID, stored)) {
    std::string plain;
    // A passcode that cannot be unscrambled or copied leaves the buffer empty, and the validation
    // below then refuses the log-in even though the user id was found.
    if (UnscramblePasscode(stored, plain) && !CopyField(m_szPasscode, plain)) m_szPasscode[0] = '\0';
    Wipe(plain);
    std::string uid;
    found = ReadUserText(qv_settings::UID, uid) && CopyField(m_szUserId, uid);
  }
  const std::string legacy = kt::files::JoinPath(install_folder, kLegacyCredentialsFile);
  // Anything partly read from the settings is discarded before the file is tried.
  if (!found) {
    Clear();
    if (PathFileExists(legacy.c_str())) {
      if (!ReadLegacyFile(legacy)) {
        LogMessage("@E The old credentials file %s cannot be used (LoadSavedLogin())", legacy.c_str());
        Clear();
        passcode.clear();
        return 0;
      }
      from_file = true;
    }
  }
  // Both fields must validate; otherwise the passcode is zeroed and 0 is returned, which is also
  // the outcome when neither source exists.
  if (ValidateText(m_szUserId) != kValid || ValidateDigits(m_szPasscode) != kValid) {
    explicit_bzero(m_szPasscode, sizeof m_szPasscode);
    passcode.clear();
    m_nAutoLoginFlag = 0;
    return 0;
  }
  passcode = m_szPasscode;
  // The user id is lower-cased in the buffer as well as in what is returned, so a migration saves
  // it lower-cased.
  CopyField(m_szUserId, LowerCased(m_szUserId));
  user_id = m_szUserId;

  if (from_file) {
    std::string check;
    // The file is deleted only after the user id reads back from the settings as saved; if the
    // move fails, the file stays for the next load.
    if (Save() && ReadUserText(qv_settings::UID, check) && check == m_szUserId) {
      LogMessage("Saved log-in moved from %s into the user's settings (LoadSavedLogin())", legacy.c_str());
      if (!DeleteFile(legacy.c_str())) {
        LogMessage(
            "@E Cannot remove the old credentials file %s (error %lu); remove it by hand (LoadSavedLogin())",
            legacy.c_str(), static_cast<unsigned long>(GetLastError()));
      }
    } else {
      LogMessage("@E Cannot move the saved log-in into the user's settings; %s stays (LoadSavedLogin())",
                 legacy.c_str());
    }
  }
  return 1;
}

bool SavedLogin::Save() {
  bool saved = WriteUserDword(qv_settings::AutoLoginFlag, static_cast<DWORD>(m_nAutoLoginFlag));
  std::string stored;
  // saved is placed last in each && so every write runs even after an earlier one failed.
  saved = ScramblePasscode(m_szPasscode, stored) && WriteUserText(qv_settings::PID, stored) && saved;
  saved = WriteUserText(qv_settings::UID, m_szUserId) && saved;
  return saved;
}

void SavedLogin::Set(std::string_view user_id, std::string_view passcode, int auto_login) {
  // Empty arguments keep the current user id or passcode; the flag is always replaced, and the
  // result of Save is not reported.
  if (!passcode.empty()) CopyField(m_szPasscode, passcode);
  if (!user_id.empty()) CopyField(m_szUserId, user_id);
  m_nAutoLoginFlag = auto_login;
  Save();
}

}  // namespace kt::client
