// The moderator form: name, company, five call-back numbers (Business 1,
// Business 2 and Alternate with an extension) and the radios that pick the
// default one. The set-up dialog and the preferences' moderator page lay it
// out with control ids of their own; ValidateAndSaveModerator checks either
// by the ids in a ModeratorFormIds and stores what it accepts.
//
// User-interface thread only.
#pragma once

#include <string>

#include "afx/wnd.h"

class CTessarovalDlg;

namespace kt::client {

// The control ids of one form. Rows in QV_PHONE_TYPE order (Business 1,
// Business 2, Mobile, Home, Alternate); an extension id of 0: the row has none.
struct ModeratorFormIds {
  UINT name;
  UINT company;
  UINT numbers[5];
  UINT extensions[5];
  UINT radios[5];
};

// The moderator set-up dialog (template 306).
inline constexpr ModeratorFormIds kSetupFormIds{
    1107, 1035, {1108, 1044, 1037, 1038, 1051}, {1147, 1148, 0, 0, 1149}, {1115, 1119, 1120, 1121, 1122}};
// The preferences' moderator page (template 182).
inline constexpr ModeratorFormIds kModprefsFormIds{
    1018, 1021, {1019, 1026, 1022, 1023, 1024}, {1158, 1159, 0, 0, 1162}, {1261, 1262, 1263, 1264, 1265}};

// What the boxes take: name and company 127 characters, numbers 20,
// extensions 10.
inline constexpr int kModeratorNameLimit = 127;
inline constexpr int kModeratorNumberLimit = 20;
inline constexpr int kModeratorExtensionLimit = 10;

// The row labels the messages use, in QV_PHONE_TYPE order.
inline constexpr const char* kModeratorNumberLabels[5] = {"Business 1", "Business 2", "Mobile", "Home",
                                                          "Alternate"};

// The text of a number that ValidatePhoneNumber refused with `result`, for
// the row called `label`.
std::string PhoneNumberFault(int result, const std::string& label);

// Checks the form of dialog `form` in the order a person reads it; the first
// fault shows its one warning box (owned by `form`), puts the focus on its
// box and refuses (false) with nothing stored. An accepted form becomes the
// main window's moderator information and "modinfo.cfg", clears the set-up
// requirement, and resets ExtWaitSecs when the default number has no
// extension. The name box counts as changed when its modify flag is set; an
// unchanged one stands for the stored name, which is kept as it is.
bool ValidateAndSaveModerator(CWnd& form, const ModeratorFormIds& ids, CTessarovalDlg& main);

}  // namespace kt::client
