// The route of the support mail: through Outlook, through ACT!, or (-1) the
// default mail program, chosen from the machine's default mail program
// (HKLM "SOFTWARE\Clients\Mail"), the preferred contact manager and whether
// Outlook or ACT! runs.
#pragma once

#include <functional>
#include <string_view>

namespace kt::client {

enum MailRoute : int { kMailViaDefault = -1, kMailViaOutlook = 0, kMailViaAct = 1 };

// What the choice looks at besides the program's name.
struct MailRouteProbe {
  std::function<bool(const char* program)> running;  // a program of that file name runs
  std::function<bool()> act_mail_key;                // HKLM "SOFTWARE\Clients\Mail\ACT!" exists
};

// The route for the default mail program `name`; `current` stays where no
// rule applies.
int ChooseMailRoute(std::string_view name, int default_contact_mgr, const MailRouteProbe& probe, int current);

// Reads the default mail program's name and chooses; `current` when it
// cannot be read.
int DetectMailRoute(int default_contact_mgr, int current);

}  // namespace kt::client
