// The main window's settings operations: the setters that also change what
// the window shows, the moderator information and the saved log-in.
#include <cstring>

#include "client/MailRoute.h"
#include "client/TessarovalApp.h"
#include "client/TessarovalDlg.h"
#include "win32/utf8.h"

using namespace kt::client;

namespace {

// Copies `text` into a caller's buffer of `size` bytes (cut, never inside a
// character); the text's length plus 1, or 0 when it is empty.
int CopyOut(const char* text, char* out, std::size_t size) {
  // A null buffer or a size of 0 gets nothing written, but the length is still returned. Otherwise
  // at most size - 1 bytes are copied, so the terminator always fits. For example, a size of 8
  // with the 9-byte text "Moderator" copies at most 7 bytes, sets out[7] to '\0' and returns 10.
  if (out && size > 0) {
    const std::size_t n = kt::text::Utf8CutLength(text, size - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
  }
  // The result measures the whole text, not the part copied, so a caller can compare it with its
  // size to see whether the text was cut.
  return *text ? static_cast<int>(std::strlen(text)) + 1 : 0;
}

}  // namespace

void CTessarovalDlg::SetUseSystemTray(int use) {
  // The stored setting is written only when it changes, but the icon and the Hide item are updated
  // on every call.
  if (use != m_settings.m_bUseSystemTray) m_settings.SetUseSystemTray(use);
  if (use) {
    m_tray.ShowIcon();
  } else {
    m_tray.HideIcon();
  }
  // The Hide command makes sense only with a tray icon to come back through, so it is greyed
  // without one. This step is skipped while no menu is loaded.
  if (m_menu.m_hMenu) m_menu.EnableMenuItem(ID_HIDE, MF_BYCOMMAND | (use ? MF_ENABLED : MF_GRAYED));
}

bool CTessarovalDlg::SetServerAddress(int use_default, const char* host, const char* port) {
  // A null host or port reaches the settings store as empty text, and the store's result is passed
  // back unchanged.
  return m_settings.SetServerAddress(use_default, host ? host : "", port ? port : "");
}

bool CTessarovalDlg::SetProxySettings(int type, const char* host, const char* port) {
  return m_settings.SetProxySettings(type, host ? host : "", port ? port : "");
}

void CTessarovalDlg::SetAccountDetails(const char* dial_in, int international, const char* email) {
  m_settings.SetAccountDetails(dial_in ? dial_in : "", international, email ? email : "");
}

void CTessarovalDlg::DetectMailClient() {
  // The route found before is passed in with the contact manager, and its result replaces it.
  m_nMailVia = DetectMailRoute(m_settings.m_nDefaultContactMgr, m_nMailVia);
}

// ---- Moderator information --------------------------------------------------------

void CTessarovalDlg::SetModeratorSummary(const char* name, const char* company, const char* number,
                                         const char* extension) {
  // Null arguments become empty text, so neither the copies nor the panel ever get a null.
  name = name ? name : "";
  company = company ? company : "";
  number = number ? number : "";
  extension = extension ? extension : "";
  // An empty name or number keeps the stored one, while company and extension are overwritten even
  // with empty text. The panel still receives the arguments as given, empty ones included.
  if (*name) CopyField(m_moderator.name, name);
  CopyField(m_moderator.company, company);
  if (*number) CopyField(m_moderator.number, number);
  CopyField(m_moderator.extension, extension);
  if (m_pDialout) m_pDialout->SetModerator(name, company, number, extension);
}

void CTessarovalDlg::SetModeratorInfo(const char* name, const char* company, const char* number,
                                      const char* extension, const ModeratorNumbers& numbers) {
  // The numbers are stored before the summary, whose call also updates the panel.
  SetNumbers(m_moderator, numbers);
  SetModeratorSummary(name, company, number, extension);
}

int CTessarovalDlg::GetModeratorName(char* name, std::size_t size) const {
  return CopyOut(m_moderator.name, name, size);
}

int CTessarovalDlg::GetModeratorNameCompany(char* name, std::size_t name_size, char* company,
                                            std::size_t company_size) const {
  // The name's length is discarded, so the result is the company's length.
  CopyOut(m_moderator.name, name, name_size);
  return CopyOut(m_moderator.company, company, company_size);
}

int CTessarovalDlg::GetModeratorPhone(char* number, std::size_t size) const {
  return CopyOut(m_moderator.number, number, size);
}

int CTessarovalDlg::GetModeratorExtension(char* extension, std::size_t size) const {
  const std::size_t length = std::strlen(m_moderator.extension);
  // Only an extension of 1 to 10 bytes is given out, and then 1 is returned instead of a length.
  // An 11-byte extension, for example, yields empty text and 0.
  if (length < 1 || length > 10) {
    CopyOut("", extension, size);
    return 0;
  }
  CopyOut(m_moderator.extension, extension, size);
  return 1;
}

int CTessarovalDlg::GetModeratorNumbers(ModeratorNumbers& numbers) const {
  numbers = NumbersOf(m_moderator);
  return DefaultNumberType(m_moderator);
}

bool CTessarovalDlg::LoadModeratorInfo() {
  return kt::client::LoadModeratorInfo(m_moderator, UserDataFolder(), InstallFolder());
}

bool CTessarovalDlg::SaveModeratorInfo(const char* name, const char* company, const ModeratorNumbers& numbers,
                                       int def) {
  return kt::client::SaveModeratorInfo(UserDataFolder(), name ? name : "", company ? company : "", numbers,
                                       def);
}

// ---- Saved log-in --------------------------------------------------------------------

int CTessarovalDlg::LoadSavedLogin(std::string& user_id, std::string& passcode) {
  return m_savedLogin.Load(InstallFolder(), user_id, passcode);
}

void CTessarovalDlg::SetLoginInfo(const char* user_id, const char* passcode, int auto_login) {
  m_savedLogin.Set(user_id ? user_id : "", passcode ? passcode : "", auto_login);
}
