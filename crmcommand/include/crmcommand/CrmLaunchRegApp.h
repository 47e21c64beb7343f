// crmlaunchreg: adds to the ACT! contact manager, or removes from it, the
// auxiliary command "Dial Selected Contacts", which starts the desktop client
// with the request "99" (the contacts selected in ACT!'s current view).
//
//   crmlaunchreg          add the command; "Auxiliary command installed"
//   crmlaunchreg /s       add it silently
//   crmlaunchreg /u [/s]  remove it; "Auxiliary command uninstalled" unless /s
//   crmlaunchreg /?       the usage message
//
// The arguments are split into tokens at blanks and slashes ("/s/u" and
// "s u" are "/s /u"); only the first two count. The application has no
// window: InitInstance does all the work and answers FALSE. It reaches ACT!
// only through the automation object "ACTOLE.AUXCMDS", and reads the
// client's install folder, program name and product name from the machine's
// settings. Every message is a box with an OK button and the exclamation
// mark, captioned with the program's file name.
#pragma once

#include "afx/win_app.h"

class CCrmLaunchRegApp : public CWinApp {
 public:
  BOOL InitInstance() override;
};
