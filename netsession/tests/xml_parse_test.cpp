// The stream parser fed real server streams (captured from ejabberd, and in
// the form prosody sends) and small hand-made ones. Every stream is parsed
// whole and one byte at a time; both must give the same events.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LogMask.h"
#include "collecting_parser.h"
#include "ever_new_names.h"
#include "log_capture.h"

namespace {

constexpr char kResponder[] = "kqvserver@localhost/kqvserver";

std::string read_stream(const std::string& name) {
  std::ifstream in(std::string(NETSESSION_STREAMS) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string answer(const std::string& text, const std::string& from = kResponder) {
  return "<iq type='result' id='1' from='" + from +
         "' to='alice@localhost/kqv'><query xmlns='jabber:iq:rpc'><methodResponse><params><param>"
         "<value><string>" +
         text + "</string></value></param></params></methodResponse></query></iq>";
}

const std::string kHeader =
    "<?xml version='1.0'?><stream:stream xmlns:stream='http://etherx.jabber.org/streams' "
    "xmlns='jabber:client' id='s1' from='localhost'>";

struct StreamCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> events;
};

std::vector<StreamCase> stream_cases() {
  const std::string r = std::string(",") + kResponder;
  return {
      {"ejabberd log-in, answers and stream end; a forged answer from bob is dropped",
       read_stream("ejabberd-login.xml"),
       {"52,17,25", "54,20,25", "60,4321,PIN2,1,PIN4,77,5,mod@example.com,1,5551234567,x,10" + r,
        "62,1.2.3,2.0,3.0,4.0,0" + r, "17,5,9,3" + r, "55,0,0"}},
      {"ejabberd refuses the digest",
       read_stream("ejabberd-auth-error.xml"),
       {"52,17,25", "54,20,26", "1,24,26", "55,0,0"}},
      {"ejabberd answers a request with an error; the echoed request text is not an answer",
       read_stream("ejabberd-rpc-error.xml"),
       {"52,17,25", "54,20,25", "1,24,26"}},
      {"prosody declares the default namespace first and sends stream features",
       read_stream("prosody-login.xml"),
       {"52,17,25", "54,20,25", "20,5,4321,9,16" + r}},
      {"an answer without a sender is dropped", kHeader + answer("3,1,2,3,4,16", ""), {"52,17,25"}},
      {"an answer from the server itself is not the responder's",
       kHeader + answer("3,1,2,3,4,16", "localhost"),
       {"52,17,25"}},
      {"an answer from another resource of the responder's account is dropped",
       kHeader + answer("3,1,2,3,4,16", "kqvserver@localhost/other"),
       {"52,17,25"}},
      {"the responder's domain is compared without regard to case",
       kHeader + answer("17,5,9,29", "kqvserver@LocalHost/kqvserver"),
       {"52,17,25", "17,5,9,29,kqvserver@LocalHost/kqvserver"}},
      {"a log-in answer from another user is dropped, also when nested in a message",
       kHeader + "<iq type='result' id='j_auth_2' from='bob@localhost/x'/>"
                 "<message from='bob@localhost/x'><iq type='result' id='j_auth_2'/></message>",
       {"52,17,25"}},
      {"an error from another user is dropped",
       kHeader + "<message type='error' from='bob@localhost/x'><error type='cancel'/></message>",
       {"52,17,25"}},
      {"entity references are joined into one answer",
       kHeader + answer("13,5,0,a&amp;b &lt;x&gt; &apos;&#65;,0,7"),
       {"52,17,25", "13,5,0,a&b <x> 'A,0,7" + r}},
      {"an empty string delivers an empty answer and arms nothing",
       kHeader + "<iq type='result' id='1' from='kqvserver@localhost/kqvserver'>"
                 "<query xmlns='jabber:iq:rpc'><methodResponse><params><param><value><string/>"
                 "</value> </param>\n</params></methodResponse></query></iq>",
       {"52,17,25", r}},
      {"the log-in query's answer gives nothing",
       kHeader + "<iq type='result' id='j_auth_1'><query xmlns='jabber:iq:auth'><username/>"
                 "</query></iq>",
       {"52,17,25"}},
      {"a nested declaration of the streams prefix does not end the stream",
       kHeader + "<message from='kqvserver@localhost/kqvserver'>"
                 "<x xmlns:stream='http://etherx.jabber.org/streams'/></message>",
       {"52,17,25"}},
      {"a stream error gives nothing of its own; the stream end follows",
       kHeader + "<stream:error><conflict xmlns='urn:ietf:params:xml:ns:xmpp-streams'/>"
                 "</stream:error></stream:stream>",
       {"52,17,25", "55,0,0"}},
      {"a root that is not a stream carries no answers",
       "<foo xmlns='jabber:client'>" + answer("17,5,9,3") + "</foo>",
       {}},
  };
}

class XmlParseStreams : public ::testing::TestWithParam<size_t> {};

TEST_P(XmlParseStreams, GiveTheSameEventsWholeAndByteByByte) {
  const StreamCase c = stream_cases()[GetParam()];
  SCOPED_TRACE(c.name);
  for (size_t chunk : {size_t{0}, size_t{1}, size_t{7}}) {
    LogCapture log;
    CollectingParser p;
    EXPECT_EQ(0, p.feed_all(c.bytes, chunk)) << "chunk " << chunk;
    EXPECT_EQ(c.events, p.events) << "chunk " << chunk;
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, XmlParseStreams, ::testing::Range(size_t{0}, stream_cases().size()));

TEST(XmlParse, KeepsTheStreamIdPerStreamHeader) {
  LogCapture log;
  CollectingParser p;
  p.feed_all(read_stream("ejabberd-login.xml"));
  EXPECT_EQ("3388586552149215499", p.stream_id());
  EXPECT_EQ("localhost", p.stream_from());

  // A new connection mid-answer: the new stream starts from the top, and a
  // header without id leaves the stream id empty.
  p.start();
  p.events.clear();
  p.feed_all(
      "<stream:stream xmlns:stream='http://etherx.jabber.org/streams' "
      "xmlns='jabber:client'>" +
      answer("17,5,9,3"));
  EXPECT_EQ("", p.stream_id());
  EXPECT_EQ("", p.stream_from());
  EXPECT_EQ((std::vector<std::string>{"52,17,25", std::string("17,5,9,3,") + kResponder}), p.events);
}

TEST(XmlParse, ReportsMalformedAndRefusedInputToItsOwner) {
  const std::vector<std::pair<const char*, std::string>> bad = {
      {"mismatched tag", kHeader + "<iq></message>"},
      {"document type", "<?xml version='1.0'?><!DOCTYPE stream [<!ENTITY x 'y'>]>" + kHeader},
      {"processing instruction", kHeader + "<?evil?>"},
      {"second root", "<a/><b/>"},
  };
  for (const auto& [what, bytes] : bad) {
    SCOPED_TRACE(what);
    LogCapture log;
    CollectingParser p;
    EXPECT_EQ(-1, p.feed_all(bytes));
    EXPECT_NE(std::string::npos, log.text().find("Parse error at line 1:")) << log.text();
    // The rest of the connection is refused the same way.
    const std::string more = answer("17,5,9,3");
    const size_t before = p.events.size();
    EXPECT_EQ(-1, p.XMLCPP_Parse(more.data(), static_cast<int>(more.size())));
    EXPECT_EQ(before, p.events.size());
  }
}

TEST(XmlParse, LogsEveryDroppedForgery) {
  LogCapture log;
  CollectingParser p;
  p.feed_all(read_stream("ejabberd-login.xml"));
  EXPECT_NE(std::string::npos, log.text().find("Dropped answer from bob@localhost/kqv"));
}

TEST(XmlParse, DropsAnOverlongAnswerAndGoesOn) {
  LogCapture log;
  CollectingParser p;
  const std::string huge = "17," + std::string(XmlParse::kMaxAnswer, '9');
  p.feed_all(kHeader + answer(huge) + answer("17,5,9,3"), 4096);
  EXPECT_EQ((std::vector<std::string>{"52,17,25", std::string("17,5,9,3,") + kResponder}), p.events);
  EXPECT_NE(std::string::npos, log.text().find("Dropped an answer longer than"));
}

std::string repeat(const std::string& s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// A hostile server's stream ends at the first bound it passes, whether it
// comes whole or in the handler's 2,048-byte reads; the rest of the
// connection is refused. A token or stanza that never ends is refused within
// a read of its bound: expat would otherwise parse the unfinished token
// again from its start with every read, and keep every level of nesting.
TEST(XmlParse, RefusesAStreamThatPassesABound) {
  constexpr size_t kRead = 2048;
  std::string manyAttributes =
      "<?xml version='1.0'?><stream:stream xmlns:stream='http://etherx.jabber.org/streams'";
  for (int i = 0; manyAttributes.size() < 200000; ++i) manyAttributes += " a" + std::to_string(i) + "='1'";
  const struct {
    const char* name;
    std::string bytes;
    std::string error;
    size_t within;  // bytes fed in reads, at most, before the refusal
  } cases[] = {
      {"elements nested one level too deep", kHeader + repeat("<a>", XmlParse::kMaxDepth),
       "elements nested deeper than 32 levels", kHeader.size() + 3 * XmlParse::kMaxDepth},
      {"an attribute that never ends", kHeader + "<iq id='" + std::string(1 << 20, 'x'),
       "no element or text ends within 32768 bytes", XmlParse::kMaxToken + kHeader.size() + 2 * kRead},
      {"a stream header that never ends", manyAttributes, "no element or text ends within 32768 bytes",
       XmlParse::kMaxToken + 2 * kRead},
      {"a comment that never ends", kHeader + "<!--" + std::string(1 << 20, 'c'),
       "no element or text ends within 32768 bytes", XmlParse::kMaxToken + kHeader.size() + 2 * kRead},
      {"a stanza that never ends", kHeader + "<message><body>" + std::string(2 << 20, 't'),
       "a stanza longer than 1048576 bytes", XmlParse::kMaxStanza + kHeader.size() + 2 * kRead},
      {"whitespace between stanzas that never ends", kHeader + answer("17,5,9,3") + std::string(2 << 20, ' '),
       "text outside the stanzas longer than 1048576 bytes",
       XmlParse::kMaxOuterText + kHeader.size() + answer("17,5,9,3").size() + 2 * kRead},
      {"whitespace before the stream header that never ends",
       "<?xml version='1.0'?>" + std::string(2 << 20, ' '),
       "text outside the stanzas longer than 1048576 bytes", XmlParse::kMaxOuterText + 2 * kRead},
  };
  for (const auto& c : cases) {
    for (size_t chunk : {size_t{0}, kRead}) {
      SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
      LogCapture log(LM_ERROR);
      CollectingParser p;
      EXPECT_EQ(-1, p.feed_all(c.bytes, chunk));
      if (chunk != 0) {
        EXPECT_LE(p.log.size(), c.within);
      }
      EXPECT_NE(std::string::npos, log.text().find("Parse error at line 1: " + c.error)) << log.text();
      const std::string more = answer("17,5,9,3");
      EXPECT_EQ(-1, p.XMLCPP_Parse(more.data(), static_cast<int>(more.size())));
    }
  }
  // Up to the bounds everything is parsed: the root and 31 levels below it.
  CollectingParser p;
  EXPECT_EQ(0, p.feed_all(kHeader + repeat("<a>", XmlParse::kMaxDepth - 1) +
                              repeat("</a>", XmlParse::kMaxDepth - 1) + answer("17,5,9,3"),
                          kRead));
  EXPECT_EQ((std::vector<std::string>{"52,17,25", std::string("17,5,9,3,") + kResponder}), p.events);
}

// Whitespace between stanzas keeps a connection open: any amount of it passes
// as long as stanzas come between, the count starting anew with each stanza,
// whether the stanza ends a read or not.
TEST(XmlParse, WhitespaceBetweenStanzasCountsFromTheLastStanza) {
  const size_t almost = static_cast<size_t>(XmlParse::kMaxOuterText) - 1024;
  const std::string blank(almost, ' ');
  std::string bytes = kHeader + blank;
  for (int i = 0; i < 3; ++i) bytes += answer("17,5,9,3") + blank;
  for (size_t chunk : {size_t{0}, size_t{2048}}) {
    SCOPED_TRACE(chunk);
    LogCapture log(LM_ERROR);
    CollectingParser p;
    EXPECT_EQ(0, p.feed_all(bytes + "</stream:stream>", chunk)) << log.text();
    EXPECT_EQ(5u, p.events.size());
  }
}

// Stanzas that each bring a new element name, attribute name or namespace
// prefix end the stream once the parser's memory reaches its bound, which it
// never passes; the rest of the connection is refused. Without the bound
// expat kept every name, and the stream went on growing the parser.
TEST(XmlParse, EverNewNamesEndTheStreamAtTheMemoryBound) {
  constexpr size_t kRead = 2048;
  constexpr size_t kGiveUp = 16u << 20;  // of input: the bound was never reached
  for (const new_names::Kind& kind : new_names::kKinds) {
    SCOPED_TRACE(kind.name);
    LogCapture log(LM_ERROR);
    CollectingParser p;
    ASSERT_EQ(0, p.feed_all(kHeader));
    size_t next = 0;
    size_t fed = 0;
    size_t peak = 0;
    int result = 0;
    while (result == 0 && fed < kGiveUp) {
      const std::string read = new_names::flood(kind, next, kRead);
      result = p.XMLCPP_Parse(read.data(), static_cast<int>(read.size()));
      fed += read.size();
      peak = std::max(peak, p.parser_memory());
    }
    EXPECT_EQ(-1, result) << fed << " bytes fed";
    EXPECT_LE(peak, XmlParse::kMaxParserMemory);
    EXPECT_NE(
        std::string::npos,
        log.text().find("Parse error at line 1: the parser's memory reached its bound of 8388608 bytes"))
        << log.text();
    const std::string more = answer("17,5,9,3");
    EXPECT_EQ(-1, p.XMLCPP_Parse(more.data(), static_cast<int>(more.size())));
    // A new connection's parser starts with nothing held.
    p.start();
    EXPECT_LT(p.parser_memory(), XmlParse::kMaxParserMemory / 64);
    EXPECT_EQ(0, p.feed_all(kHeader + more, kRead));
  }
}

// A long session of ordinary stanzas, their ids, senders and texts all
// different but their names the same few, holds no more parser memory at
// its end than after its first stanzas, far below the bound.
TEST(XmlParse, ALongOrdinaryStreamKeepsItsParserMemory) {
  constexpr size_t kRead = 2048;
  constexpr size_t kStanzas = 20000;
  const auto stanza = [](size_t i) {
    const std::string n = std::to_string(i);
    switch (i % 5) {
      case 0:
        return answer("17,5," + n + ",3");
      case 1:
        return "<presence from='u" + n + "@localhost/r'><show>away</show><status>s" + n +
               "</status></presence>";
      case 2:
        return "<message from='u" + n + "@localhost/r' id='m" + n + "'><body>hello " + n +
               "</body></message>";
      case 3:
        return "<iq type='set' id='r" + n + "'><query xmlns='jabber:iq:roster'><item jid='u" + n +
               "@localhost' subscription='both'/></query></iq>";
      default:
        return "<iq type='error' id='e" + n + "'><error code='500'/></iq>";
    }
  };
  LogCapture log(LM_ERROR);
  CollectingParser p;
  std::string stream = kHeader;
  size_t warmedUp = 0;
  for (size_t i = 0; i < kStanzas; ++i) {
    stream += stanza(i);
    if (stream.size() < 64 * 1024 && i + 1 < kStanzas) continue;
    ASSERT_EQ(0, p.feed_all(stream, kRead)) << log.text();
    stream.clear();
    if (warmedUp == 0) warmedUp = p.parser_memory();
  }
  EXPECT_EQ(1 + 2 * kStanzas / 5, p.events.size());  // the answers and the errors
  EXPECT_LT(p.parser_memory(), XmlParse::kMaxParserMemory / 16);
}

// A token past its bound is refused also when it ends within the read that
// passes the bound, whether it comes last in the read or more follows, and
// however the reads before it were cut.
TEST(XmlParse, RefusesATokenPastItsBoundThatEndsWithinARead) {
  const std::string x20(20 * 1024, 'x');
  const std::string x30(30 * 1024, 'x');
  const std::string x40(40 * 1024, 'x');
  const std::string more = answer("17,5,9,3");
  const std::string tokenError = "a token longer than 32768 bytes";
  const std::string endError = "no element or text ends within 32768 bytes";
  const struct {
    const char* name;
    std::vector<std::string> reads;
    std::string error;
  } cases[] = {
      {"a tag, last in its read", {kHeader + "<iq id='" + x40 + "'>"}, endError},
      {"an empty element, more following", {kHeader + "<iq id='" + x40 + "'/>" + more}, tokenError},
      {"a comment, more following", {kHeader + "<!--" + x40 + "-->" + more}, tokenError},
      {"a tag begun in the read before", {kHeader + "<iq id='" + x30, x20 + "'/>" + more}, tokenError},
      {"a tag begun two short reads before", {kHeader, "<iq id='" + x20, x20 + "'/>" + more}, tokenError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log(LM_ERROR);
    CollectingParser p;
    int result = 0;
    for (const std::string& read : c.reads) {
      result = p.XMLCPP_Parse(read.data(), static_cast<int>(read.size()));
      if (result != 0) break;
    }
    EXPECT_EQ(-1, result);
    EXPECT_EQ(std::vector<std::string>{"52,17,25"}, p.events);
    EXPECT_NE(std::string::npos, log.text().find("Parse error at line 1: " + c.error)) << log.text();
  }
}

// The raw trace shows the first 4,096 bytes of each stanza and of the text
// between two stanzas, wherever the reads end; the parse sees everything.
TEST(XmlParse, TracesTheFirstBytesOfEachStanzaOnly) {
  const std::string big = answer("17," + std::string(10000, '9'));
  const std::string blank(5000, ' ');
  const std::string small = answer("17,5,9,3");
  const size_t cap = static_cast<size_t>(XmlParse::kRawTraceCap);
  const std::string shown = kHeader + big.substr(0, cap) + blank.substr(0, cap) + small;
  const long long hidden = static_cast<long long>(big.size() + blank.size() - 2 * cap);
  for (size_t chunk : {size_t{0}, size_t{2048}, size_t{333}}) {
    SCOPED_TRACE(chunk);
    LogCapture log;
    CollectingParser p;
    ASSERT_EQ(0, p.feed_all(kHeader + big + blank + small, chunk));
    EXPECT_EQ(3u, p.events.size());
    // Without its markers the trace is what was shown; they count the rest.
    std::string traced = p.traced;
    long long counted = 0;
    for (size_t at; (at = traced.find("[... ")) != std::string::npos;) {
      const size_t end = traced.find(" bytes not traced]", at);
      ASSERT_NE(std::string::npos, end);
      counted += std::stoll(traced.substr(at + 5, end - at - 5));
      traced.erase(at, end + 18 - at);
    }
    EXPECT_EQ(shown, traced);
    EXPECT_EQ(hidden, counted);
  }
}

TEST(XmlParse, TracesOnlyAtTheInfoPriority) {
  {
    LogCapture log;
    CollectingParser p;
    p.feed_all(read_stream("prosody-login.xml"));
    const std::string text = log.text();
    EXPECT_NE(std::string::npos, text.find("NS_IQ_RPC state"));
    EXPECT_NE(std::string::npos, text.find("++NS stream => http://etherx.jabber.org/streams"));
    EXPECT_NE(std::string::npos, text.find("-Attr: id = j_auth_2"));
  }
  {
    LogCapture log(LM_TRACE | LM_DEBUG | LM_ERROR);
    CollectingParser p;
    p.feed_all(read_stream("prosody-login.xml"));
    const std::string text = log.text();
    EXPECT_EQ(std::string::npos, text.find("state")) << text;
    EXPECT_NE(std::string::npos, text.find("XMLCPP_Parse() completed"));
  }
}

// Nothing secret of what a server sends reaches the log, however the stream
// was cut into chunks: the account answer's details, the digest a refused
// log-in's error echoes (ejabberd's own reply), and a passcode or conference
// record echoed in the error reply to a request. Every line the parser logs
// (the info-level trace included) is checked as well as the logged input.
TEST(XmlParse, MasksSecretsWhereverTheyAppearInTheLoggedInput) {
  const std::string rpcError = read_stream("ejabberd-rpc-error.xml");
  auto echoing = [&](const std::string& payload) {
    std::string stream = rpcError;
    stream.replace(stream.find("<string>62</string>"), 19, "<string>" + payload + "</string>");
    return stream;
  };
  const struct {
    const char* name;
    std::string stream;
    std::vector<std::string> secrets;
    std::string keptInTheClear;  // shows the mask is no blanket
  } cases[] = {
      {"account answer",
       read_stream("ejabberd-login.xml"),
       {",4321,", "PIN2", "PIN4", "mod@example.com", "5551234567"},
       "<string>62,1.2.3,2.0,3.0,4.0,0</string>"},
      {"refused digest echoed",
       read_stream("ejabberd-auth-error.xml"),
       {"ab50873a2331d1f1ecffb669ebbb8c7f1731a82c"},
       "<username>alice</username>"},
      // (Texts no time stamp of the log can hold by chance.)
      {"account check echoed", echoing("60,pass9z7q,77"), {"pass9z7q"}, "User session not found"},
      {"conference record echoed",
       echoing("61,5,uid7f3k,tel4q8w,77,pin2x9v"),
       {"uid7f3k", "tel4q8w", "pin2x9v"},
       "User session not found"},
      {"password element",
       kHeader + "<iq type='result' id='x'><query xmlns='jabber:iq:auth'>"
                 "<password>s&amp;cret</password></query></iq>",
       {"s&amp;cret", "s&cret"},
       "<password>"},
  };
  for (const auto& c : cases) {
    for (size_t chunk : {size_t{0}, size_t{1}, size_t{5}, size_t{64}}) {
      SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
      LogCapture log;
      CollectingParser p;
      p.feed_all(c.stream, chunk);
      ASSERT_EQ(c.stream.size(), p.log.size());
      for (const std::string& secret : c.secrets) {
        EXPECT_EQ(std::string::npos, p.log.find(secret)) << secret << "\n" << p.log;
        EXPECT_EQ(std::string::npos, log.text().find(secret)) << secret;
      }
      if (chunk == 0) {
        EXPECT_NE(std::string::npos, p.log.find(c.keptInTheClear)) << p.log;
      }
    }
  }
}

TEST(LogMask, HidesTheFieldsOfAccountTextsOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"60,4321,PIN2,1,,77", "60,*,*,*,,*"},
      {"61,5,4321,2125550000,77,3", "61,*,*,*,*,*"},
      {" 60,1", " 60,*"},
      {"060,1", "060,*"},
      {"60", "60"},
      {"600,1", "600,1"},
      {"-60,1", "-60,1"},
      {"6,1", "6,1"},
      {"62,1.2,2", "62,1.2,2"},
      {"", ""},
  };
  for (const auto& [text, masked] : cases) EXPECT_EQ(masked, mask_event_text(text)) << text;
}

}  // namespace
