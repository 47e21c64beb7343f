// Every byte the library writes on the Jabber stream: stanzas, payloads and
// the digest (its vectors computed with `printf '%s' ID PASS | sha1sum`).
#include <expat.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JabberDigest.h"
#include "JabberStanzas.h"
#include "RpcPayload.h"
#include "StanzaText.h"
#include "kelmo/ProtocolStrings.h"

namespace {

// A request addressed to the service's user and resource. Every field not set here keeps its
// default.
RpcMsg request(int command) {
  RpcMsg m;
  m.command = command;
  m.toUser = TXT_RPC_USER;
  m.toResource = TXT_RPC_RESOURCE;
  return m;
}

// The text of the request's <string>, as the server's XML parser reads it.
std::string string_value(const std::string& stanza) {
  struct Reader {
    bool inString = false;
    std::string text;
  } reader;
  // The whole stanza is parsed in one call marked final. Any end tag clears inString, so only text
  // directly inside a <string> is kept, after expat has decoded its entities; "&amp;" comes back
  // as "&".
  XML_Parser p = XML_ParserCreate(nullptr);
  XML_SetUserData(p, &reader);
  XML_SetElementHandler(
      p,
      [](void* u, const XML_Char* name, const XML_Char**) {
        static_cast<Reader*>(u)->inString = std::string(name) == "string";
      },
      [](void* u, const XML_Char*) { static_cast<Reader*>(u)->inString = false; });
  // Expat may deliver one run of text in several calls, hence append rather than assign.
  XML_SetCharacterDataHandler(p, [](void* u, const XML_Char* s, int len) {
    auto* r = static_cast<Reader*>(u);
    if (r->inString) r->text.append(s, len);
  });
  const bool ok = XML_Parse(p, stanza.data(), static_cast<int>(stanza.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(p);
  // A parse failure fails the test but still returns whatever text was read before the error.
  EXPECT_TRUE(ok) << stanza;
  return reader.text;
}

TEST(JabberStanzas, LogInStanzasAreByteExact) {
  std::string out, logText;
  // out is replaced on each call, not appended to: the second header holds only to=''.
  ASSERT_EQ(0, stanza::stream_header("localhost", nullptr, out));
  EXPECT_EQ(
      "<?xml version='1.0'?><stream:stream xmlns:stream='http://etherx.jabber.org/streams' "
      "xmlns='jabber:client' to='localhost'>",
      out);
  ASSERT_EQ(0, stanza::stream_header("", nullptr, out));
  EXPECT_EQ(
      "<?xml version='1.0'?><stream:stream xmlns:stream='http://etherx.jabber.org/streams' "
      "xmlns='jabber:client' to=''>",
      out);
  ASSERT_EQ(0, stanza::stream_header("a'b", nullptr, out));
  EXPECT_NE(std::string::npos, out.find("to='a&apos;b'>"));
  // When the second argument is given, it becomes the to attribute exactly as written, quotes
  // included, and the host is not used.
  ASSERT_EQ(0, stanza::stream_header("ignored", "\"other.example\"", out));
  EXPECT_NE(std::string::npos, out.find("xmlns='jabber:client' to=\"other.example\">"));

  ASSERT_EQ(0, stanza::auth_query("alice", out));
  EXPECT_EQ(
      "<iq type='get' id='j_auth_1'><query xmlns='jabber:iq:auth'><username>alice"
      "</username></query></iq>",
      out);
  ASSERT_EQ(0, stanza::auth_query("a&<>'", out));
  EXPECT_NE(std::string::npos, out.find("<username>a&amp;&lt;&gt;&apos;</username>"));

  const std::string digest = "5eb08ee20198252ce21390dc8fdbef2b6113163c";
  SecretText withDigest;
  // The stanza that is sent, digest included, goes into the SecretText. logText gets the same
  // stanza with an empty <digest>.
  ASSERT_EQ(0, stanza::auth_digest("alice", digest, withDigest, logText));
  EXPECT_EQ(
      "<iq type='set' id='j_auth_2'><query xmlns='jabber:iq:auth'><username>alice"
      "</username><digest>5eb08ee20198252ce21390dc8fdbef2b6113163c</digest>"
      "<resource>kqv</resource></query></iq>",
      withDigest.view());
  EXPECT_EQ(
      "<iq type='set' id='j_auth_2'><query xmlns='jabber:iq:auth'><username>alice"
      "</username><digest></digest><resource>kqv</resource></query></iq>",
      logText);
  // An empty digest is refused with -1.
  EXPECT_EQ(-1, stanza::auth_digest("alice", "", withDigest, logText));

  EXPECT_EQ("<presence/>", stanza::presence());
  StanzaText t;
  t.set_ping();
  EXPECT_EQ("[NEL]", t);
  t.set_tag("iq");
  EXPECT_EQ("<iq>", t);
  t.set_empty_tag("presence");
  EXPECT_EQ("<presence/>", t);
  t.clear();
  EXPECT_EQ("", t);
}

TEST(JabberDigest, MatchesIndependentlyComputedVectors) {
  // Vectors from sha1sum over the stream id followed by the password. The third one shows that
  // characters like & and < are hashed as they are, not escaped first.
  EXPECT_EQ("5eb08ee20198252ce21390dc8fdbef2b6113163c",
            jabber_digest("3388586552149215499", "secret").view());
  // A stream header without id: the digest of the password alone.
  EXPECT_EQ("1a91d62f7ca67399625a4368a6ab5d4a3baa6073", jabber_digest("", "pw").view());
  EXPECT_EQ("ff205b5a01556c0dd513159743f065301a6d6829",
            jabber_digest("b7c1f4e2-5a1d-4c47-9d1e-2f0a6c3e8b11", "s3cr&t<").view());
}

TEST(RpcPayload, EveryCommandHasItsForm) {
  struct Case {
    RpcMsg msg;
    int pingCounter;
    std::string payload;
  };
  std::vector<Case> cases;
  // Each case builds a request, lets `fill` change it, and stores the expected payload with the
  // ping counter to pass (0 unless given).
  auto add = [&](int command, auto fill, std::string payload, int ping = 0) {
    RpcMsg m = request(command);
    fill(m);
    cases.push_back({m, ping, std::move(payload)});
  };
  add(
      CMD_CALL_PARTY,
      [](RpcMsg& m) {
        m.sessionId = 5;
        m.callPhone = "2125551234";
        m.callExt = "z";
        m.legId = 2;
        m.serverRef = -7;
        m.note = "z";
      },
      "3,5,2125551234,z,2,-7,z");
  // The expected text starts with to_string(c), so a payload's first field is the command number;
  // the same form serves all four commands.
  for (int c : {CMD_MUTE_CALL, CMD_TWOWAY_CALL, CMD_DROP_CALL, CMD_HOLD_CALL}) {
    add(
        c,
        [](RpcMsg& m) {
          m.sessionId = 5;
          m.callId = 9;
          m.legId = 3;
          m.serverRef = 11;
        },
        std::to_string(c) + ",5,9,3,11");
  }
  add(
      CMD_DISCONNECT,
      [](RpcMsg& m) {
        m.sessionId = 5;
        m.serverRef = 11;
      },
      "12,5,11");
  add(
      CMD_RECORD_CALL,
      [](RpcMsg& m) {
        m.sessionId = 5;
        m.recordOn = 1;
        m.recordName = "board";
        m.recordBeep = 1;
        m.serverRef = 11;
      },
      "13,5,1,board,1,11");
  // recordOn and recordBeep left at their defaults print as 0, giving "13,5,0,0,0,11".
  add(
      CMD_RECORD_CALL,
      [](RpcMsg& m) {
        m.sessionId = 5;
        m.recordName = "0";
        m.serverRef = 11;
      },
      "13,5,0,0,0,11");
  add(
      CMD_STATUS,
      [](RpcMsg& m) {
        m.sessionId = 5;
        m.callId = 9;
        m.status = 27;
      },
      "17,5,9,27");
  add(
      CMD_START_SESSION,
      [](RpcMsg& m) {
        m.modPhone = "2125550000";
        m.modExt = "z";
        m.userId = -1;
        m.sessionNumber = "r";
        m.note = "z";
      },
      "20,2125550000,z,-1,r,z");
  add(
      CMD_VALIDATE_PIN,
      [](RpcMsg& m) {
        m.passcode = "123456";
        m.resellerId = 77;
      },
      "60,123456,77");
  add(
      CMD_CONF_INSERT,
      [](RpcMsg& m) {
        m.sessionId = 5;
        m.userId = 4321;
        m.modPhone = "2125550000";
        m.resellerId = 77;
        m.PinValue6 = 3;
      },
      "61,5,4321,2125550000,77,3");
  add(
      CMD_GET_VERSION_INFO, [](RpcMsg&) {}, "62");
  // A ping's second field is the counter argument, not a field of the message: counter 2 gives
  // "63,2".
  add(
      CMD_PING, [](RpcMsg&) {}, "63,1", 1);
  add(
      CMD_PING, [](RpcMsg&) {}, "63,2", 2);
  add(
      CMD_SET_USER_VERSION_INFO,
      [](RpcMsg& m) {
        m.userId = 4321;
        m.userVersion1 = "3.1-ZL";
        m.userVersion2 = "2.0";
        m.userVersion3 = "11";
        // An empty version prints as an empty field, so two commas stand together.
        m.userVersion4 = "";
        m.userVersion5 = "5.1";
      },
      "65,4321,3.1-ZL,2.0,11,,5.1");

  for (const Case& c : cases) {
    // Starting from "stale" shows that success overwrites the payload and failure (below) empties
    // it.
    SecretText payload("stale");
    EXPECT_EQ(0, rpc_payload(c.msg, c.pingCounter, payload)) << c.payload;
    EXPECT_EQ(c.payload, payload.view());
  }
  // Commands without a form, 0, 64 and 99 among them, return -1.
  for (int command : {0, CMD_RPC_REQUEST, CMD_IP_CONNECT, CMD_JABBER_CLOSE, 64, 99}) {
    SecretText payload("stale");
    EXPECT_EQ(-1, rpc_payload(request(command), 0, payload)) << command;
    EXPECT_EQ("", payload.view());
  }
}

// Fields are joined with commas, so a comma inside a text would shift every later field. Both the
// payload and the stanza builder refuse such a text with -1.
TEST(RpcPayload, RefusesATextThatWouldShiftTheFields) {
  RpcMsg rec = request(CMD_RECORD_CALL);
  rec.recordName = "board,meeting";
  RpcMsg pin = request(CMD_VALIDATE_PIN);
  pin.passcode = "12,34";
  RpcMsg party = request(CMD_CALL_PARTY);
  party.note = "Smith, John";
  RpcMsg versions = request(CMD_SET_USER_VERSION_INFO);
  versions.userVersion5 = "Windows 10, 64-bit";
  for (const RpcMsg& m : {rec, pin, party, versions}) {
    SecretText payload, out;
    std::string logText;
    EXPECT_EQ(-1, rpc_payload(m, 0, payload)) << m.command;
    EXPECT_EQ(-1, stanza::rpc_request(m, "localhost", 0, out, logText)) << m.command;
    EXPECT_EQ("", out.view());
  }
}

TEST(JabberStanzas, RequestStanzaIsByteExactAndCarriesValuesUnchanged) {
  SecretText out;
  std::string logText;
  // With no secret field set, the logged copy equals the stanza that is sent.
  ASSERT_EQ(0, stanza::rpc_request(request(CMD_GET_VERSION_INFO), "localhost", 0, out, logText));
  EXPECT_EQ(
      "<iq type='set' to='kqvserver@localhost/kqvserver' id='1'>"
      "<query xmlns='jabber:iq:rpc'><methodCall><methodName>StartSession</methodName>"
      "<params><param><value><string>62</string></value></param></params>"
      "</methodCall></query></iq>",
      out.view());
  EXPECT_EQ(out.view(), logText);
  // 216 fixed bytes, plus 9 for "localhost", plus 2 for "62": 227.
  EXPECT_EQ(216 + 9 + 2, out.size());  // fixed part + host + payload
  EXPECT_EQ("kqvserver@localhost/kqvserver",
            stanza::rpc_recipient(request(CMD_GET_VERSION_INFO), "localhost"));

  RpcMsg rec = request(CMD_RECORD_CALL);
  rec.sessionId = 5;
  rec.recordOn = 1;
  // Both the payload text and the host are escaped in the stanza. Parsing the stanza gives back
  // the exact field, and the unset recordBeep and serverRef appear as 0,0.
  rec.recordName = "Q&A <board> 'call'";
  ASSERT_EQ(0, stanza::rpc_request(rec, "h'st&", 0, out, logText));
  EXPECT_NE(std::string::npos,
            out.view().find("<string>13,5,1,Q&amp;A &lt;board&gt; &apos;call&apos;,0,0</string>"));
  EXPECT_NE(std::string::npos, out.view().find("to='kqvserver@h&apos;st&amp;/kqvserver'"));
  EXPECT_EQ("13,5,1,Q&A <board> 'call',0,0", string_value(std::string(out.view())));
}

// The account check's passcode, and the conference record's user id,
// telephone number and PIN value, travel but are not logged.
TEST(JabberStanzas, LoggedRequestsLeaveTheAccountSecretsOut) {
  RpcMsg pin = request(CMD_VALIDATE_PIN);
  pin.passcode = "918273";
  pin.resellerId = 77;
  RpcMsg record = request(CMD_CONF_INSERT);
  record.sessionId = 5;
  record.userId = 4321;
  record.modPhone = "2125550000";
  record.resellerId = 77;
  record.PinValue6 = 864209;
  const struct {
    RpcMsg msg;
    std::string sent, logged;
  } cases[] = {{pin, "60,918273,77", "60,,77"}, {record, "61,5,4321,2125550000,77,864209", "61,5,*,*,77,*"}};
  for (const auto& c : cases) {
    SecretText out;
    std::string logText;
    ASSERT_EQ(0, stanza::rpc_request(c.msg, "localhost", 0, out, logText));
    EXPECT_EQ(c.sent, string_value(std::string(out.view())));
    EXPECT_EQ(c.logged, string_value(logText));
  }
}

TEST(JabberStanzas, LongStanzasAreBuiltUpToTheBound) {
  RpcMsg party = request(CMD_CALL_PARTY);
  party.note = std::string(3000, 'n');  // beyond the old 2,047-character buffer
  SecretText out;
  std::string logText;
  // The parsed <string> ends with the 3000-character note, which is compared to the last 3000
  // characters.
  ASSERT_EQ(0, stanza::rpc_request(party, "localhost", 0, out, logText));
  EXPECT_EQ(
      party.note,
      string_value(std::string(out.view())).substr(string_value(std::string(out.view())).size() - 3000));

  // A note of kMaxStanza characters plus the stanza's fixed text passes the bound, so -1 is
  // returned and out is left empty.
  party.note = std::string(stanza::kMaxStanza, 'n');
  EXPECT_EQ(-1, stanza::rpc_request(party, "localhost", 0, out, logText));
  EXPECT_EQ("", out.view());
  std::string query;
  EXPECT_EQ(-1, stanza::auth_query(std::string(stanza::kMaxStanza, 'u'), query));
}

}  // namespace
