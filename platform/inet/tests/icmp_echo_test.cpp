// ICMP echo over real sockets: to this host on loopback, and through the
// test route's router (netns_route.h), with each kind of socket the system
// lets this process open. Where it allows none (an unprivileged run without
// ping sockets) the echo tests skip and say so.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "netns_route.h"
#include "win32/icmpapi.h"
#include "win32/modules.h"
#include "win32/winsock.h"

using kt::inet::kIcmpAnySocket;
using kt::inet::kIcmpDatagramSocket;
using kt::inet::kIcmpNoSocket;
using kt::inet::kIcmpRawSocket;

namespace {

struct Echo {
  DWORD replies = 0;
  DWORD error = 0;
  ICMP_ECHO_REPLY reply{};
  std::vector<unsigned char> data;
};

// One echo of `size` bytes of 'E' on a fresh handle of `kinds`.
Echo SendEcho(unsigned kinds, const char* to, UCHAR ttl, DWORD timeout_ms, UCHAR flags = 0, WORD size = 32) {
  // The kind is restored to any right after the handle is made, so the restriction reaches only
  // this handle's creation and no later call.
  kt::inet::SetIcmpSocketKinds(kinds);
  Echo echo;
  const HANDLE icmp = IcmpCreateFile();
  kt::inet::SetIcmpSocketKinds(kIcmpAnySocket);
  if (icmp == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "IcmpCreateFile failed: " << GetLastError();
    return echo;
  }
  // The TTL, type of service 0, the given flags and no IP options.
  IP_OPTION_INFORMATION options{ttl, 0, flags, 0, nullptr};
  std::vector<unsigned char> request(size, 'E');
  // Room for the reply header, the echoed data and 8 bytes more; for the default 32 bytes that is
  // sizeof(ICMP_ECHO_REPLY) + 40.
  std::vector<unsigned char> reply(sizeof(ICMP_ECHO_REPLY) + size + 8);
  echo.replies = IcmpSendEcho(icmp, inet_addr(to), request.data(), size, &options, reply.data(),
                              static_cast<DWORD>(reply.size()), timeout_ms);
  echo.error = GetLastError();
  // The header is copied out of the byte buffer rather than read in place, since the buffer has no
  // alignment for the struct.
  std::memcpy(&echo.reply, reply.data(), sizeof echo.reply);
  if (echo.replies == 1)
    echo.data.assign(reply.begin() + echo.reply.Data, reply.begin() + echo.reply.Data + echo.reply.DataSize);
  EXPECT_TRUE(IcmpCloseHandle(icmp));
  return echo;
}

// The socket kinds this process may open, each alone.
std::vector<unsigned> OpenableKinds() {
  // Each kind is tried alone with a probe handle that is closed at once, and the setting goes back
  // to any afterwards.
  std::vector<unsigned> kinds;
  for (unsigned kind : {kIcmpDatagramSocket, kIcmpRawSocket}) {
    kt::inet::SetIcmpSocketKinds(kind);
    const HANDLE icmp = IcmpCreateFile();
    if (icmp != INVALID_HANDLE_VALUE) {
      kinds.push_back(kind);
      IcmpCloseHandle(icmp);
    }
  }
  kt::inet::SetIcmpSocketKinds(kIcmpAnySocket);
  return kinds;
}

// Only the two kinds from OpenableKinds are passed, so anything not datagram is named raw.
const char* KindName(unsigned kind) { return kind == kIcmpDatagramSocket ? "datagram" : "raw"; }

constexpr char kNoSocket[] =
    "No ICMP socket can be opened here: datagram ICMP sockets are not allowed to this group "
    "(net.ipv4.ping_group_range) and raw sockets need root";

}  // namespace

TEST(IcmpEchoTest, ThisHostAnswersOnLoopbackWithTheEchoedData) {
  const std::vector<unsigned> kinds = OpenableKinds();
  // With no openable kind every echo would fail, so the test skips with the reason.
  if (kinds.empty()) GTEST_SKIP() << kNoSocket;
  for (unsigned kind : kinds) {
    // A TTL of 1 is enough here because no router lies between this host and loopback.
    const Echo echo = SendEcho(kind, "127.0.0.1", 1, 2000);
    ASSERT_EQ(1u, echo.replies) << KindName(kind) << " error " << echo.error;
    EXPECT_EQ(inet_addr("127.0.0.1"), echo.reply.Address) << KindName(kind);
    EXPECT_EQ(static_cast<ULONG>(IP_SUCCESS), echo.reply.Status) << KindName(kind);
    EXPECT_LT(echo.reply.RoundTripTime, 2000u) << KindName(kind);
    EXPECT_EQ(std::vector<unsigned char>(32, 'E'), echo.data) << KindName(kind);
  }
}

TEST(IcmpEchoTest, RoutersAnswerWhenTheTimeToLiveRunsOutAndSilenceTimesOut) {
  kt_test::NetnsRoute route;
  // Without the route the cases cannot run, so the test skips with the reason the route gives.
  if (!route.Ready()) GTEST_SKIP() << route.Why();
  using R = kt_test::NetnsRoute;
  struct Case {
    const char* to;
    UCHAR ttl;
    DWORD replies;
    ULONG status;  // of the reply
    const char* from;
    DWORD error;  // without a reply
  };
  // Cases with no reply leave status and from unused and check only the error left by the send.
  const Case cases[] = {
      {R::kTarget, 1, 1, IP_TTL_EXPIRED_TRANSIT, R::kRouter, 0},
      {R::kTarget, 2, 1, IP_SUCCESS, R::kTarget, 0},
      {R::kRouter, 1, 1, IP_SUCCESS, R::kRouter, 0},
      {R::kBeyondRouter, 1, 1, IP_TTL_EXPIRED_TRANSIT, R::kRouter, 0},
      {R::kBeyondRouter, 2, 0, 0, "", IP_REQ_TIMED_OUT},
      {R::kNextToClient, 1, 0, 0, "", IP_REQ_TIMED_OUT},
  };
  // Both kinds of socket: the route's client namespace allows datagram ones.
  for (unsigned kind : {kIcmpDatagramSocket, kIcmpRawSocket}) {
    // Reset before each kind so that each run starts the oversized echo from the same path state.
    route.ForgetPathMtu();
    // Runs in the client namespace; a failed ASSERT inside returns only from this lambda.
    route.RunInClient([&] {
      // Too large for the far link, and not to be fragmented: the router says so.
      const Echo big = SendEcho(kind, R::kTarget, 8, 200, IP_FLAG_DF, 1000);
      ASSERT_EQ(1u, big.replies) << KindName(kind) << " error " << big.error;
      EXPECT_EQ(static_cast<ULONG>(IP_PACKET_TOO_BIG), big.reply.Status) << KindName(kind);
      EXPECT_EQ(inet_addr(R::kRouter), big.reply.Address) << KindName(kind);

      for (const Case& c : cases) {
        // Each echo waits at most 200 ms, so the two silent cases cost about that much each per
        // kind.
        const Echo echo = SendEcho(kind, c.to, c.ttl, 200);
        const std::string what =
            std::string(KindName(kind)) + " to " + c.to + " ttl " + std::to_string(c.ttl);
        ASSERT_EQ(c.replies, echo.replies) << what << " error " << echo.error;
        if (c.replies) {
          EXPECT_EQ(c.status, echo.reply.Status) << what;
          EXPECT_EQ(inet_addr(c.from), echo.reply.Address) << what;
        } else {
          EXPECT_EQ(c.error, echo.error) << what;
        }
      }
    });
  }
}

TEST(IcmpEchoTest, WithoutAnyAllowedSocketTheHandleCannotBeOpened) {
  kt::inet::SetIcmpSocketKinds(kIcmpNoSocket);
  // Cleared first, so the check sees the code IcmpCreateFile sets and not one left behind.
  SetLastError(0);
  EXPECT_EQ(INVALID_HANDLE_VALUE, IcmpCreateFile());
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  // Restored even when an expectation fails, since EXPECT does not return.
  kt::inet::SetIcmpSocketKinds(kIcmpAnySocket);
}

TEST(IcmpEchoTest, BadArgumentsFailWithoutSending) {
  const std::vector<unsigned> kinds = OpenableKinds();
  if (kinds.empty()) GTEST_SKIP() << kNoSocket;
  const HANDLE icmp = IcmpCreateFile();
  ASSERT_NE(INVALID_HANDLE_VALUE, icmp);
  char data[32] = {};
  unsigned char reply[sizeof(ICMP_ECHO_REPLY) + 40];
  IP_OPTION_INFORMATION zero_ttl{0, 0, 0, 0, nullptr};
  unsigned char option_bytes[4] = {};
  IP_OPTION_INFORMATION with_options{64, 0, 0, 4, option_bytes};
  const IPAddr lo = inet_addr("127.0.0.1");
  struct Case {
    const char* what;
    std::function<DWORD()> send;
    DWORD error;
  };
  const Case cases[] = {
      {"reply buffer below header and 8 bytes",
       [&] {
         // One byte short of the smallest buffer accepted, which is the header plus 8 bytes.
         return IcmpSendEcho(icmp, lo, data, sizeof data, nullptr, reply, sizeof(ICMP_ECHO_REPLY) + 7, 100);
       },
       IP_BUF_TOO_SMALL},
      {"no reply buffer",
       [&] { return IcmpSendEcho(icmp, lo, data, sizeof data, nullptr, nullptr, 100, 100); },
       IP_BUF_TOO_SMALL},
      {"data size without data",
       [&] { return IcmpSendEcho(icmp, lo, nullptr, 32, nullptr, reply, sizeof reply, 100); },
       ERROR_INVALID_PARAMETER},
      {"time to live 0",
       [&] { return IcmpSendEcho(icmp, lo, data, sizeof data, &zero_ttl, reply, sizeof reply, 100); },
       ERROR_INVALID_PARAMETER},
      {"IP options",
       [&] { return IcmpSendEcho(icmp, lo, data, sizeof data, &with_options, reply, sizeof reply, 100); },
       IP_BAD_OPTION},
      {"not an echo handle",
       [&] { return IcmpSendEcho(nullptr, lo, data, sizeof data, nullptr, reply, sizeof reply, 100); },
       ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    // Cleared before every case, so a code left by the last case cannot pass for this one.
    SetLastError(0);
    EXPECT_EQ(0u, c.send()) << c.what;
    EXPECT_EQ(c.error, GetLastError()) << c.what;
  }

  // A reply buffer with room for only part of the echoed data gets that part.
  unsigned char short_reply[sizeof(ICMP_ECHO_REPLY) + 8];
  // 32 bytes go out but the buffer has room for 8, so one reply still counts and its DataSize is
  // cut to 8.
  ASSERT_EQ(1u, IcmpSendEcho(icmp, lo, data, sizeof data, nullptr, short_reply, sizeof short_reply, 2000));
  ICMP_ECHO_REPLY header;
  std::memcpy(&header, short_reply, sizeof header);
  EXPECT_EQ(8, header.DataSize);

  EXPECT_TRUE(IcmpCloseHandle(icmp));
  // The second close of the same handle fails and sets ERROR_INVALID_HANDLE.
  EXPECT_FALSE(IcmpCloseHandle(icmp));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

TEST(IcmpEchoTest, TheModuleTableServesTheEchoFunctionsByName) {
  const HMODULE icmp = LoadLibraryA("ICMP.DLL");
  ASSERT_NE(nullptr, icmp);
  // The same module is returned, so names match without regard to case and without the .DLL
  // extension; its load count becomes 2.
  EXPECT_EQ(icmp, LoadLibraryA("icmp"));  // case and extension as the system takes them
  EXPECT_EQ(2, kt::inet::ModuleLoadCount("ICMP.DLL"));
  EXPECT_EQ(reinterpret_cast<FARPROC>(&IcmpCreateFile), GetProcAddress(icmp, "IcmpCreateFile"));
  EXPECT_EQ(reinterpret_cast<FARPROC>(&IcmpSendEcho), GetProcAddress(icmp, "IcmpSendEcho"));
  EXPECT_EQ(reinterpret_cast<FARPROC>(&IcmpCloseHandle), GetProcAddress(icmp, "IcmpCloseHandle"));
  // Only the three functions above are served, so this name fails with ERROR_PROC_NOT_FOUND.
  EXPECT_EQ(nullptr, GetProcAddress(icmp, "IcmpSendEcho2"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PROC_NOT_FOUND), GetLastError());
  EXPECT_TRUE(FreeLibrary(icmp));
  // The count falls by one with each free, so after two it is 0 and a third free fails.
  EXPECT_TRUE(FreeLibrary(icmp));
  EXPECT_EQ(0, kt::inet::ModuleLoadCount("ICMP.DLL"));
  EXPECT_FALSE(FreeLibrary(icmp));
  EXPECT_EQ(nullptr, GetProcAddress(icmp, "IcmpCreateFile"));  // no longer loaded

  EXPECT_EQ(nullptr, LoadLibraryA("WININET.DLL"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
}

TEST(IcmpEchoTest, WinsockStartsAndCleanupsPairUp) {
  // Other code may already hold starts, so counts are checked relative to this value.
  const int before = kt::inet::WinsockStarts();
  WSADATA data{};
  EXPECT_EQ(0, WSAStartup(MAKEWORD(1, 1), &data));
  EXPECT_EQ(MAKEWORD(1, 1), data.wVersion);
  EXPECT_EQ(MAKEWORD(2, 2), data.wHighVersion);
  // A request for 1.0 fails and does not add a start, so the count rises by just one.
  EXPECT_EQ(WSAVERNOTSUPPORTED, WSAStartup(MAKEWORD(1, 0), &data));
  EXPECT_EQ(before + 1, kt::inet::WinsockStarts());
  EXPECT_EQ(0, WSACleanup());
  EXPECT_EQ(before, kt::inet::WinsockStarts());
  // An extra cleanup runs only when nothing else held a start, since otherwise it would release
  // someone else's.
  if (before == 0) {
    EXPECT_EQ(-1, WSACleanup());
    EXPECT_EQ(static_cast<DWORD>(WSANOTINITIALISED), GetLastError());
  }
}
