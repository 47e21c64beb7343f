// Fuzzes the Jabber stream parser with whatever a server might send. Each
// input is parsed whole and again one byte at a time: both must give the
// same events, since the server's writes may be cut anywhere.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <ace/Log_Msg.h>

#include "collecting_parser.h"

namespace {

// Log lines are formatted (so the trace code runs) but written nowhere.
const bool kQuietLog = [] {
  ACE_LOG_MSG->clr_flags(ACE_Log_Msg::STDERR);
  return true;
}();

void trace_all(bool on) {
  ACE_LOG_MSG->priority_mask(on ? LM_TRACE | LM_DEBUG | LM_INFO | LM_ERROR : LM_ERROR, ACE_Log_Msg::PROCESS);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The whole input runs with every trace line; byte by byte, where the lines
  // would cost most, only errors are formatted.
  trace_all(true);
  CollectingParser whole;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const int wholeResult = whole.feed_all(input);

  trace_all(false);
  CollectingParser split;
  const int splitResult = split.feed_all(input, 1);
  // On malformed input expat may notice the fault at a different chunk, so
  // one list of events need only be the start of the other.
  const std::vector<std::string>& shorter =
      whole.events.size() <= split.events.size() ? whole.events : split.events;
  const std::vector<std::string>& longer = &shorter == &whole.events ? split.events : whole.events;
  const bool same = wholeResult == 0 && splitResult == 0
                        ? whole.events == split.events
                        : std::equal(shorter.begin(), shorter.end(), longer.begin());
  if (!same) std::abort();
  return 0;
}
