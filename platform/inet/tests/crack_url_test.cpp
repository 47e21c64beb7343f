// Splitting an address into its parts, as the download parses the update's
// address: pointers into the address, copies into the caller's buffers, and
// the addresses that are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win32/wininet.h"

namespace {

struct Parts {
  std::string scheme, host, user, password, path, extra;
  INTERNET_SCHEME nScheme = INTERNET_SCHEME_DEFAULT;
  INTERNET_PORT port = 0;
};

// A null pointer becomes "<null>", so a test can tell a part that was not returned from one
// returned empty.
std::string Take(LPSTR p, DWORD n) { return p != nullptr ? std::string(p, n) : std::string("<null>"); }

// Cracks with every part asked for as a pointer into the address.
bool Crack(const std::string& url, Parts& out, DWORD& error) {
  URL_COMPONENTSA c{};
  c.dwStructSize = sizeof(c);
  // A nonzero length with a null pointer asks for that part as a pointer into url, with its length
  // written back.
  c.dwSchemeLength = c.dwHostNameLength = c.dwUserNameLength = c.dwPasswordLength = c.dwUrlPathLength =
      c.dwExtraInfoLength = 1;
  // The error is taken at once, before any later call can replace it.
  if (!InternetCrackUrlA(url.c_str(), 0, 0, &c)) {
    error = GetLastError();
    return false;
  }
  out.scheme = Take(c.lpszScheme, c.dwSchemeLength);
  out.host = Take(c.lpszHostName, c.dwHostNameLength);
  out.user = Take(c.lpszUserName, c.dwUserNameLength);
  out.password = Take(c.lpszPassword, c.dwPasswordLength);
  out.path = Take(c.lpszUrlPath, c.dwUrlPathLength);
  out.extra = Take(c.lpszExtraInfo, c.dwExtraInfoLength);
  out.nScheme = c.nScheme;
  out.port = c.nPort;
  return true;
}

TEST(CrackUrlTest, AddressesSplitIntoTheirParts) {
  struct Case {
    std::string url;
    std::string scheme, host, user, password, path, extra;
    INTERNET_SCHEME nScheme;
    INTERNET_PORT port;
  };
  // Without a port, the scheme's default is used (80, 443). An ftp address cracks with an unknown
  // scheme and port 0. The scheme text keeps its case while its number is still recognised.
  const std::vector<Case> cases = {
      {"https://user:pw@Updates.example:8443/dir/setup.exe?v=2#top", "https", "Updates.example", "user", "pw",
       "/dir/setup.exe", "?v=2#top", INTERNET_SCHEME_HTTPS, 8443},
      {"http://example.org", "http", "example.org", "", "", "", "", INTERNET_SCHEME_HTTP, 80},
      {"https://[::1]/a", "https", "::1", "", "", "/a", "", INTERNET_SCHEME_HTTPS, 443},
      {"HTTP://host/x?q", "HTTP", "host", "", "", "/x", "?q", INTERNET_SCHEME_HTTP, 80},
      {"ftp://host/file", "ftp", "host", "", "", "/file", "", INTERNET_SCHEME_UNKNOWN, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    Parts p;
    DWORD error = 0;
    ASSERT_TRUE(Crack(c.url, p, error)) << error;
    EXPECT_EQ(p.scheme, c.scheme);
    EXPECT_EQ(p.host, c.host);
    EXPECT_EQ(p.user, c.user);
    EXPECT_EQ(p.password, c.password);
    EXPECT_EQ(p.path, c.path);
    EXPECT_EQ(p.extra, c.extra);
    EXPECT_EQ(p.nScheme, c.nScheme);
    EXPECT_EQ(p.port, c.port);
  }
}

TEST(CrackUrlTest, BadAddressesAreRefused) {
  // The refused cases are an address with no host, a port over 65535, a port with a letter in it,
  // a space in the host, and a line break that would add a header.
  const std::vector<std::pair<std::string, DWORD>> cases = {
      {"updates.example/setup.exe", ERROR_INTERNET_UNRECOGNIZED_SCHEME},  // tried again with "http://"
      {"http://", ERROR_INTERNET_INVALID_URL},
      {"http://host:99999/", ERROR_INTERNET_INVALID_URL},
      {"http://host:8o/", ERROR_INTERNET_INVALID_URL},
      {"http://ho st/", ERROR_INTERNET_INVALID_URL},
      {"http://host/a\r\nX-Injected: 1", ERROR_INTERNET_INVALID_URL},
  };
  for (const auto& [url, expected] : cases) {
    SCOPED_TRACE(url);
    Parts p;
    DWORD error = 0;
    // On success Crack leaves error at 0, so a case that wrongly cracks shows 0 beside the failed
    // expectation.
    EXPECT_FALSE(Crack(url, p, error));
    EXPECT_EQ(error, expected);
  }
}

TEST(CrackUrlTest, PartsAreCopiedIntoBuffersThatFit) {
  const std::string url = "https://updates.example/setup.exe";
  char host[8];
  char path[64];
  URL_COMPONENTSA c{};
  c.dwStructSize = sizeof(c);
  c.lpszHostName = host;
  c.dwHostNameLength = sizeof(host);
  c.lpszUrlPath = path;
  c.dwUrlPathLength = sizeof(path);
  // host has room for 8 bytes, fewer than the host name needs, so the call fails and reports the
  // size it wants.
  EXPECT_FALSE(InternetCrackUrlA(url.c_str(), 0, 0, &c));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(c.dwHostNameLength, 16u);  // "updates.example" and its NUL

  char big_host[16];
  c.lpszHostName = big_host;
  c.dwHostNameLength = sizeof(big_host);
  c.dwUrlPathLength = sizeof(path);
  ASSERT_TRUE(InternetCrackUrlA(url.c_str(), 0, 0, &c));
  EXPECT_STREQ(big_host, "updates.example");
  // On success the length written back excludes the NUL: 15, one less than the size asked for on
  // failure.
  EXPECT_EQ(c.dwHostNameLength, 15u);
  EXPECT_STREQ(path, "/setup.exe");
  EXPECT_EQ(c.nPort, 443);
  EXPECT_EQ(c.lpszScheme, nullptr);  // not asked for
}

}  // namespace
