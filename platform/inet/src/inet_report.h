// Why the internet stand-in refused something that no error code says in
// full (a CA file it did not take, the transfer layer's reason for failing a
// response): one line on standard error, "platform/inet: " and the text, its
// control characters escaped (the text may hold what a server sent).
#pragma once

#include <string_view>

namespace kt::inet {

void ReportProblem(std::string_view text);

}  // namespace kt::inet
