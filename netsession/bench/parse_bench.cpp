// Parse throughput of a captured stream of 10,000 XML-RPC answers, fed in the
// 2,048-byte chunks the session handler reads: through XMLCPP_Parse to event
// texts, beside raw expat on the same bytes with empty callbacks.
#include <ace/Log_Msg.h>
#include <benchmark/benchmark.h>
#include <expat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "collecting_parser.h"

namespace {

constexpr size_t kChunk = 2048;

std::string captured_stream() {
  std::ifstream in(std::string(NETSESSION_STREAMS) + "/ejabberd-login.xml", std::ios::binary);
  std::string login((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The captured header and log-in, then 10,000 answers as ejabberd routes them.
  std::string stream = login.substr(0, login.find("<iq xml:lang='en' to="));
  const char* texts[] = {"17,5,9,3", "3,5,2,9,11,16", "17,5,9,29", "4,5,2,9,11", "62,1.2.3,2.0,3.0,4.0,0"};
  for (int i = 0; i < 10000; ++i) {
    stream +=
        "<iq xml:lang='en' to='alice@localhost/kqv' from='kqvserver@localhost/kqvserver' "
        "type='result' id='1'><query xmlns='jabber:iq:rpc'><methodResponse><params><param>"
        "<value><string>";
    stream += texts[i % 5];
    stream += "</string></value></param></params></methodResponse></query></iq>";
  }
  return stream;
}

void BM_XmlcppParse(benchmark::State& state) {
  const std::string stream = captured_stream();
  // The trace and parse-progress lines are held back: the benchmark measures
  // parsing, not writing the log.
  ACE_LOG_MSG->priority_mask(LM_ERROR, ACE_Log_Msg::PROCESS);
  size_t events = 0;
  for (auto _ : state) {
    CollectingParser p;
    for (size_t at = 0; at < stream.size(); at += kChunk) {
      const size_t n = std::min(kChunk, stream.size() - at);
      p.XMLCPP_Parse(stream.data() + at, static_cast<int>(n));
    }
    events = p.events.size();
  }
  if (events != 10002) state.SkipWithError("wrong number of events");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_XmlcppParse)->Unit(benchmark::kMillisecond);

void BM_RawExpat(benchmark::State& state) {
  const std::string stream = captured_stream();
  for (auto _ : state) {
    XML_Parser p = XML_ParserCreateNS(nullptr, '|');
    XML_SetElementHandler(
        p, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(p, [](void*, const XML_Char*, int) {});
    XML_SetNamespaceDeclHandler(
        p, [](void*, const XML_Char*, const XML_Char*) {}, [](void*, const XML_Char*) {});
    for (size_t at = 0; at < stream.size(); at += kChunk) {
      const size_t n = std::min(kChunk, stream.size() - at);
      XML_Parse(p, stream.data() + at, static_cast<int>(n), 0);
    }
    XML_ParserFree(p);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_RawExpat)->Unit(benchmark::kMillisecond);

}  // namespace
