// The library's fixed protocol texts, defined once. They are part of the wire
// format: the stanza builders put them together, the stream parser compares
// against them. Several stanza pieces lack their opening "<" or closing ">";
// the builders add them. Texts holding "%s" are templates filled with one value.
#pragma once

// The value sent for a null extension or a null or empty note.
inline constexpr char TXT_NONE[] = "z";
// The prefix of the stream element.
inline constexpr char TXT_STREAM[] = "stream";
inline constexpr char TXT_LT[] = "<";
inline constexpr char TXT_GT[] = ">";
inline constexpr char TXT_SLASH[] = "/";
// The service's XML-RPC responder: user and resource of its address.
inline constexpr char TXT_RPC_USER[] = "kqvserver";
inline constexpr char TXT_RPC_RESOURCE[] = "kqvserver";

inline constexpr char TXT_STREAM_HEADER[] =
    "?xml version='1.0'?><stream:stream xmlns:stream='http://etherx.jabber.org/streams' "
    "xmlns='jabber:client' to=";
inline constexpr char TXT_STREAM_ERROR[] = "stream:error";
inline constexpr char TXT_AUTH_QUERY_HEAD[] =
    "iq type='get' id='j_auth_1'><query xmlns='jabber:iq:auth'><username>";
inline constexpr char TXT_AUTH_QUERY_TAIL[] = "</username></query></iq";
inline constexpr char TXT_AUTH_SET_HEAD[] =
    "iq type='set' id='j_auth_2'><query xmlns='jabber:iq:auth'><username>";
inline constexpr char TXT_AUTH_DIGEST_OPEN[] = "</username><digest>";
inline constexpr char TXT_AUTH_DIGEST_TAIL[] = "</digest><resource>kqv</resource></query></iq";
inline constexpr char TXT_RPC_SET_HEAD[] = "<iq type='set' to='%s' id='1'><query xmlns='jabber:iq:rpc'>";
inline constexpr char TXT_METHOD_CALL_HEAD[] = "<methodCall><methodName>%s</methodName>";
inline constexpr char TXT_METHOD_CALL_TAIL[] = "</methodCall></query></iq>";
inline constexpr char TXT_STRING_PARAM[] =
    "<params><param><value><string>%s</string></value></param></params>";
// Every request names this one method; the payload's command number tells them apart.
inline constexpr char TXT_METHOD_NAME[] = "StartSession";
inline constexpr char TXT_PRESENCE[] = "presence";

// Namespaces the stream parser knows.
inline constexpr char TXT_NS_STREAMS[] = "http://etherx.jabber.org/streams";
inline constexpr char TXT_NS_CLIENT[] = "jabber:client";
inline constexpr char TXT_NS_IQ_AUTH[] = "jabber:iq:auth";
inline constexpr char TXT_NS_IQ_RPC[] = "jabber:iq:rpc";
inline constexpr char TXT_NS_X_DELAY[] = "jabber:x:delay";
inline constexpr char TXT_NS_X_EVENT[] = "jabber:x:event";
inline constexpr char TXT_NS_UNSUPPORTED[] = "jabber:unsupported";

// The one-way heartbeat, written between stanzas.
inline constexpr char TXT_PING[] = "[NEL]";
// The network log's program name and file name stem, and its extension.
inline constexpr char TXT_LOG_NAME[] = "qvr";
inline constexpr char TXT_LOG_EXT[] = ".out";
