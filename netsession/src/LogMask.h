// Keeps account details out of the log. The account check's answer (command
// 60) carries the account's user id, PIN values, e-mail address and telephone
// number; wherever an event text or the raw stream is logged, its fields
// after the command number are hidden.
#pragma once

#include <string>
#include <string_view>

// True when field 0 of an event text, read as a number the way the
// dispatcher reads fields, is the account check's command number.
bool is_account_answer(std::string_view field0);

// The text as it may be logged: for an account answer, field 0 followed by
// one "*" per non-empty field ("60,*,*,,*"); any other text unchanged.
std::string mask_event_text(std::string_view text);
