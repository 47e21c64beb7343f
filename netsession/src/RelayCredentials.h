// Where the relay finds proxy credentials: environment variables, the
// account name of the process's user, and the password program named by
// SSH_ASKPASS. The session passes none; passwords are never logged.
#pragma once

#include <initializer_list>
#include <string>

#include "kelmo/SecretText.h"

namespace relaycred {

// The value of the first of the variables that is set and not empty.
bool from_environment(std::initializer_list<const char*> names, std::string& out);
bool from_environment(std::initializer_list<const char*> names, SecretText& out);
// The account name of the process's user; empty when it has none.
std::string account_name();
// The SOCKS user: LOGNAME, else USER, else the account name.
std::string relay_user_name();
// Runs the program named by SSH_ASKPASS (no shell) with the prompt as its one
// argument and takes the first line it prints, without its line end, at most
// 999 characters. False when no program is named, it cannot start, it prints
// nothing, or wakeFd becomes readable (the relay is stopping) first.
bool ask_password(const std::string& prompt, int wakeFd, SecretText& out);

}  // namespace relaycred
