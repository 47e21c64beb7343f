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

#include "XmlParse.h"

namespace {

// Log lines are formatted (so the trace code runs) but written nowhere.
const bool kQuietLog = [] {
  ACE_LOG_MSG->clr_flags(ACE_Log_Msg::STDERR);
  return true;
}();

void trace_all(bool on) {
  ACE_LOG_MSG->priority_mask(on ? LM_TRACE | LM_DEBUG | LM_INFO | LM_ERROR : LM_ERROR,
                             ACE_Log_Msg::PROCESS);
}

class FuzzParser : public XmlParse {
 public:
  FuzzParser() {
    set_service_host("localhost");
    create_parser();
    set_user_data();
    set_element_handlers();
    set_character_handler();
    set_namespace_handlers();
  }
  int queue_data(const char* text) override {
    events.emplace_back(text);
    return 0;
  }
  std::vector<std::string> events;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  // The whole input runs with every trace line; byte by byte, where the lines
  // would cost most, only errors are formatted.
  trace_all(true);
  FuzzParser whole;
  const int wholeResult = whole.XMLCPP_Parse(bytes, static_cast<int>(size));
  whole.masked_input(bytes, static_cast<int>(size));

  trace_all(false);
  FuzzParser split;
  int splitResult = 0;
  for (size_t i = 0; i < size && splitResult == 0; ++i) {
    splitResult = split.XMLCPP_Parse(bytes + i, 1);
    split.masked_input(bytes + i, 1);
  }
  // On malformed input expat may notice the fault at a different chunk, so
  // one list of events need only be the start of the other.
  const std::vector<std::string>& shorter =
      whole.events.size() <= split.events.size() ? whole.events : split.events;
  const std::vector<std::string>& longer = &shorter == &whole.events ? split.events : whole.events;
  const bool same = wholeResult == 0 && splitResult == 0 ? whole.events == split.events
                                                         : std::equal(shorter.begin(), shorter.end(),
                                                                      longer.begin());
  if (!same) std::abort();
  return 0;
}
