// What an ICMP socket reads, checked before use: answers to our request are
// taken, with their status, and everything else (other requests, other
// hosts, short or malformed packets) is passed over.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdint>
#include <vector>

#include "icmp_echo_socket.h"

using kt::inet::icmp::EchoAnswer;
using kt::inet::icmp::ParseDatagramReply;
using kt::inet::icmp::ParseRawAnswer;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The identifier and sequence number of the request being answered; the cases use kId + 1 and kSeq
// + 1 for other requests.
constexpr std::uint16_t kId = 0x1234;
constexpr std::uint16_t kSeq = 7;

IPAddr Addr(const char* dotted) { return inet_addr(dotted); }

// Builds an 8-byte ICMP header with both checksum bytes zero and id and seq in network byte order,
// e.g. kId gives 0x12 then 0x34, followed by data.
Bytes Icmp(std::uint8_t type, std::uint8_t code, std::uint16_t id, std::uint16_t seq,
           const Bytes& data = {}) {
  Bytes b{
      type, code, 0, 0, std::uint8_t(id >> 8), std::uint8_t(id), std::uint8_t(seq >> 8), std::uint8_t(seq)};
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// Builds a 20-byte IPv4 header: type of service 0x10 and the given TTL, which the parser returns,
// protocol ICMP at offset 9, then the two addresses in the order inet_addr stores them.
Bytes Ip(const char* from, const char* to, const Bytes& payload, std::uint8_t ttl = 60) {
  Bytes b{0x45, 0x10, 0, 0, 0, 0, 0, 0, ttl, 1, 0, 0};
  const IPAddr s = Addr(from), d = Addr(to);
  b.insert(b.end(), reinterpret_cast<const std::uint8_t*>(&s), reinterpret_cast<const std::uint8_t*>(&s) + 4);
  b.insert(b.end(), reinterpret_cast<const std::uint8_t*>(&d), reinterpret_cast<const std::uint8_t*>(&d) + 4);
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

// A router's error quoting (the first 28 bytes of) a request to `target`.
Bytes Error(std::uint8_t type, std::uint8_t code, const char* router, const char* target,
            std::uint16_t id = kId, std::uint16_t seq = kSeq) {
  // The request as this host sent it to target, cut to 28 bytes: its 20-byte IP header and 8-byte
  // ICMP header, without the 32 data bytes.
  Bytes quoted = Ip("198.51.100.1", target, Icmp(8, 0, id, seq, Bytes(32, 0x45)));
  quoted.resize(28);
  Bytes icmp = Icmp(type, code, 0, 0);
  icmp.insert(icmp.end(), quoted.begin(), quoted.end());
  // The outer packet comes from the router, so an error is 20 + 8 + 28 = 56 bytes.
  return Ip(router, "198.51.100.1", icmp);
}

}  // namespace

TEST(IcmpPacketTest, RawPacketsAnsweringOurRequestAreTakenWithTheirStatus) {
  const char* target = "203.0.113.2";
  struct Case {
    const char* what;
    Bytes packet;
    bool taken;
    ULONG status;
    const char* from;
  };
  // Errors are taken with the router as sender and a status chosen by type and code; anything not
  // matching target, kId and kSeq, our own request (type 8) and a redirect (type 5) are passed
  // over.
  const Case cases[] = {
      {"echo reply", Ip(target, "198.51.100.1", Icmp(0, 0, kId, kSeq, {1, 2, 3})), true, IP_SUCCESS, target},
      {"time exceeded", Error(11, 0, "198.51.100.2", target), true, IP_TTL_EXPIRED_TRANSIT, "198.51.100.2"},
      {"reassembly time exceeded", Error(11, 1, "198.51.100.2", target), true, IP_TTL_EXPIRED_REASSEM,
       "198.51.100.2"},
      {"net unreachable", Error(3, 0, "198.51.100.2", target), true, IP_DEST_NET_UNREACHABLE, "198.51.100.2"},
      {"host unreachable", Error(3, 1, "198.51.100.2", target), true, IP_DEST_HOST_UNREACHABLE,
       "198.51.100.2"},
      {"port unreachable", Error(3, 3, "198.51.100.2", target), true, IP_DEST_PORT_UNREACHABLE,
       "198.51.100.2"},
      {"parameter problem", Error(12, 0, "198.51.100.2", target), true, IP_PARAM_PROBLEM, "198.51.100.2"},
      {"reply of another request", Ip(target, "198.51.100.1", Icmp(0, 0, kId, kSeq + 1)), false, 0, ""},
      {"reply of another socket", Ip(target, "198.51.100.1", Icmp(0, 0, kId + 1, kSeq)), false, 0, ""},
      {"reply from another host", Ip("203.0.113.9", "198.51.100.1", Icmp(0, 0, kId, kSeq)), false, 0, ""},
      {"our own request", Ip("198.51.100.1", target, Icmp(8, 0, kId, kSeq)), false, 0, ""},
      {"error of a request to another host", Error(11, 0, "198.51.100.2", "203.0.113.9"), false, 0, ""},
      {"error of another request", Error(11, 0, "198.51.100.2", target, kId, kSeq + 1), false, 0, ""},
      {"redirect", Error(5, 0, "198.51.100.2", target), false, 0, ""},
  };
  for (const Case& c : cases) {
    EchoAnswer answer;
    EXPECT_EQ(c.taken, ParseRawAnswer(c.packet.data(), c.packet.size(), Addr(target), kId, kSeq, answer))
        << c.what;
    if (!c.taken) continue;
    EXPECT_EQ(c.status, answer.status) << c.what;
    EXPECT_EQ(Addr(c.from), answer.from) << c.what;
    // TTL and type of service come from the outer IP header, which Ip fills with 60 and 0x10.
    EXPECT_EQ(60, answer.ttl) << c.what;
    EXPECT_EQ(0x10, answer.tos) << c.what;
  }
  EchoAnswer answer;
  const Bytes reply = cases[0].packet;
  ASSERT_TRUE(ParseRawAnswer(reply.data(), reply.size(), Addr(target), kId, kSeq, answer));
  // The data of an echo reply is whatever follows its 8-byte ICMP header.
  EXPECT_EQ((Bytes{1, 2, 3}), answer.data);
}

TEST(IcmpPacketTest, ShortOrMalformedPacketsArePassedOver) {
  const char* target = "203.0.113.2";
  const Bytes reply = Ip(target, "198.51.100.1", Icmp(0, 0, kId, kSeq));
  const Bytes error = Error(11, 0, "198.51.100.2", target);
  EchoAnswer answer;
  // Every cut of a good packet short of its ICMP header, or of the quoted request.
  for (std::size_t size = 0; size < 28; ++size)
    EXPECT_FALSE(ParseRawAnswer(reply.data(), size, Addr(target), kId, kSeq, answer)) << size;
  // The error is 56 bytes, so the cuts include every length that ends inside the quoted request.
  for (std::size_t size = 0; size < error.size(); ++size)
    EXPECT_FALSE(ParseRawAnswer(error.data(), size, Addr(target), kId, kSeq, answer)) << size;
  struct Case {
    const char* what;
    std::size_t offset;
    std::uint8_t value;
  };
  const Case bad[] = {
      {"IPv6 version", 0, 0x65},
      {"header shorter than 20 bytes", 0, 0x44},
      {"header longer than the packet", 0, 0x4F},
      {"not ICMP", 9, 17},
  };
  for (const Case& c : bad) {
    Bytes packet = reply;
    packet[c.offset] = c.value;
    EXPECT_FALSE(ParseRawAnswer(packet.data(), packet.size(), Addr(target), kId, kSeq, answer)) << c.what;
    packet = error;
    // The quoted request's IP header starts after the outer 20-byte IP header and 8-byte ICMP
    // header, at 28.
    packet[28 + c.offset] = c.value;  // in the quoted request
    EXPECT_FALSE(ParseRawAnswer(packet.data(), packet.size(), Addr(target), kId, kSeq, answer)) << c.what;
  }
}

TEST(IcmpPacketTest, ADatagramSocketTakesOnlyTheEchoReplyOfItsRequest) {
  EchoAnswer answer;
  // The packet starts at the ICMP header with no IP header, and the parser takes no identifier, so
  // id 99 is accepted.
  const Bytes reply = Icmp(0, 0, 99, kSeq, {9, 8});
  EXPECT_TRUE(ParseDatagramReply(reply.data(), reply.size(), kSeq, answer));
  EXPECT_EQ(IP_SUCCESS, answer.status);
  EXPECT_EQ((Bytes{9, 8}), answer.data);
  const Bytes other = Icmp(0, 0, 99, kSeq + 1);
  EXPECT_FALSE(ParseDatagramReply(other.data(), other.size(), kSeq, answer));
  const Bytes request = Icmp(8, 0, 99, kSeq);
  EXPECT_FALSE(ParseDatagramReply(request.data(), request.size(), kSeq, answer));
  // Seven bytes fall short of the 8-byte ICMP header.
  EXPECT_FALSE(ParseDatagramReply(reply.data(), 7, kSeq, answer));
}

TEST(IcmpPacketTest, TheChecksumIsTheInternetChecksum) {
  // The worked example of RFC 1071: 00 01 f2 03 f4 f5 f6 f7 sums to ddf2.
  const Bytes data{0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
  EXPECT_EQ(static_cast<std::uint16_t>(~0xddf2), kt::inet::icmp::Checksum(data.data(), data.size()));
  // A lone last byte counts as the high byte of a word whose low byte is zero: 0x01 adds 0x0100,
  // and the result is its complement.
  const Bytes odd{0x01};
  EXPECT_EQ(static_cast<std::uint16_t>(~0x0100), kt::inet::icmp::Checksum(odd.data(), odd.size()));
}
