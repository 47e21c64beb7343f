// Keeps account details out of the log. Two texts carry them: the account
// check's answer (command 60: the account's user id, PIN values, e-mail
// address and telephone number; its request carries the passcode) and the
// conference record (command 61: user id, telephone number and PIN value).
// Wherever an event text or the raw stream is logged, the fields of these
// texts after the command number are hidden.
#pragma once

#include <string>
#include <string_view>

// True when field 0 of a text, read as a number the way the dispatcher reads
// fields, is 60 or 61.
bool has_secret_fields(std::string_view field0);

// The text as it may be logged: for a text of 60 or 61, field 0 followed by
// one "*" per non-empty field ("60,*,*,,*"); any other text unchanged.
std::string mask_event_text(std::string_view text);
