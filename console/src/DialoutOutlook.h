// What the panel's Outlook files share: one session with the running Outlook
// host, and the e-mail addresses of a contact.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "outlook/object_model.h"
#include "win32/utf8.h"

namespace kt::console {

// The longest EntryID and StoreID the client hands on (the request record's fields).
inline constexpr std::size_t kOutlookEntryIdMax = 255;
inline constexpr std::size_t kOutlookStoreIdMax = 511;

// "Outlook.Application" with its "MAPI" namespace logged on; logged off again
// when the session ends.
class OutlookSession {
 public:
  OutlookSession() = default;
  OutlookSession(const OutlookSession&) = delete;
  OutlookSession& operator=(const OutlookSession&) = delete;
  ~OutlookSession();

  // False when the application object cannot be created. The log-on may
  // show Outlook's profile dialog when `show_logon_dialog` is set.
  bool Open(bool show_logon_dialog = false);

  kt::outlook::_Application app;
  kt::outlook::_NameSpace name_space;
};

// True when a process "outlook.exe" runs (the Outlook host).
bool OutlookProcessRunning();

// The contact's three e-mail addresses and the default one: the first that
// holds an "@", the ones before it emptied; all four empty when none does.
void ReadOutlookContactEmails(IDispatch* contact, std::string& email1, std::string& email2,
                              std::string& email3, std::string& default_email);

// At most `max` bytes of `text`, never cut inside a character.
inline std::string CutText(std::string_view text, std::size_t max) {
  return std::string(kt::text::CutUtf8(text, max));
}

}  // namespace kt::console
