// Parse throughput of a captured stream of 10,000 XML-RPC answers, fed in the
// 2,048-byte chunks the session handler reads: through XMLCPP_Parse to event
// texts, beside raw expat on the same bytes with empty callbacks, and with
// callbacks that collect each stanza's text and sender as the parser's
// owner collects its event texts. And the
// same stream as the session handler parses it in use: each read through the
// handler's parse with its trace lines (five a read, the read whole among
// them as "RECV RAW", and one per event text; one write per output a read),
// with the log as bench_support.h's levels say (run with standard error to
// /dev/null).
#include <ace/Log_Msg.h>
#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "NetLog.h"
#include "bench_support.h"
#include "collecting_parser.h"
#include "kelmo/LogSetup.h"
#include "kelmo/ProtocolStrings.h"
#include "scripted_transport.h"

namespace {

const bench::AceOnce kAce;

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

void BM_HandlerParseWithTrace(benchmark::State& state) {
  const std::string stream = captured_stream();
  bench::LogLevel log(state.range(0));
  // The library's log as a session object sets it up.
  LogSetup setup;
  setup.set_program_name(TXT_LOG_NAME);
  setup.set_priority_mask(LM_DEBUG | LM_TRACE | LM_ERROR);
  setup.open_file();
  setup.echo_to_stderr();
  log.apply();
  TransportScript net;
  auto* handler = new ScriptedSSL(net);
  handler->configure(PROXY_DIRECT, "localhost", 5223, "", 0);
  size_t events = 0;
  std::string text;
  for (auto _ : state) {
    // A new stream, as the handler starts one for each connection.
    handler->create_parser();
    handler->set_user_data();
    handler->set_element_handlers();
    handler->set_character_handler();
    handler->set_namespace_handlers();
    events = 0;
    for (size_t at = 0; at < stream.size(); at += kChunk) {
      const size_t n = std::min(kChunk, stream.size() - at);
      // A read's lines go out together, as the handler's input handling
      // writes them.
      netlog::Batch batch;
      handler->parse_input(stream.data() + at, static_cast<int>(n), true);
      while (handler->take_text(text)) ++events;
    }
  }
  handler->close_session(0);
  setup.close_file();
  if (events != 10002) state.SkipWithError("wrong number of events");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_HandlerParseWithTrace)->Apply(bench::log_levels)->Unit(benchmark::kMillisecond);

// The stream fed to expat in the chunks the handler reads.
void FeedInChunks(XML_Parser p, const std::string& stream) {
  for (size_t at = 0; at < stream.size(); at += kChunk) {
    const size_t n = std::min(kChunk, stream.size() - at);
    XML_Parse(p, stream.data() + at, static_cast<int>(n), 0);
  }
}

void BM_RawExpat(benchmark::State& state) {
  const std::string stream = captured_stream();
  for (auto _ : state) {
    XML_Parser p = XML_ParserCreateNS(nullptr, '|');
    XML_SetElementHandler(
        p, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(p, [](void*, const XML_Char*, int) {});
    XML_SetNamespaceDeclHandler(
        p, [](void*, const XML_Char*, const XML_Char*) {}, [](void*, const XML_Char*) {});
    FeedInChunks(p, stream);
    XML_ParserFree(p);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_RawExpat)->Unit(benchmark::kMillisecond);

// Raw expat whose callbacks collect what the parser hands its owner: each
// element's text, joined with its stanza's sender, as one string of a
// vector (as many as BM_XmlcppParse collects, give or take the log-in's).
struct TextCollector {
  int depth = 0;
  std::string from;
  std::string text;
  std::vector<std::string> texts;
};

void BM_RawExpatCollecting(benchmark::State& state) {
  const std::string stream = captured_stream();
  size_t texts = 0;
  for (auto _ : state) {
    TextCollector c;
    XML_Parser p = XML_ParserCreateNS(nullptr, '|');
    XML_SetUserData(p, &c);
    XML_SetElementHandler(
        p,
        [](void* user, const XML_Char*, const XML_Char** atts) {
          auto* c = static_cast<TextCollector*>(user);
          if (++c->depth != 2) return;
          c->from.clear();
          for (const XML_Char** a = atts; a[0]; a += 2) {
            if (std::strcmp(a[0], "from") == 0) c->from = a[1];
          }
        },
        [](void* user, const XML_Char*) {
          auto* c = static_cast<TextCollector*>(user);
          --c->depth;
          if (c->text.empty()) return;
          c->text += ',';
          c->text += c->from;
          c->texts.emplace_back(c->text);
          c->text.clear();
        });
    XML_SetCharacterDataHandler(p, [](void* user, const XML_Char* s, int len) {
      static_cast<TextCollector*>(user)->text.append(s, static_cast<size_t>(len));
    });
    XML_SetNamespaceDeclHandler(
        p, [](void*, const XML_Char*, const XML_Char*) {}, [](void*, const XML_Char*) {});
    FeedInChunks(p, stream);
    XML_ParserFree(p);
    texts = c.texts.size();
  }
  if (texts < 10000) state.SkipWithError("too few texts");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_RawExpatCollecting)->Unit(benchmark::kMillisecond);

}  // namespace
