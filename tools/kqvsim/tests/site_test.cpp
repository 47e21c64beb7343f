// The update site over HTTPS, fetched with libcurl as a client would: each
// behaviour a path can have, the signatures checked with the public key, and
// requests the site drops (oversized, malformed) without going down.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Config.h"
#include "HttpsServer.h"
#include "Site.h"
#include "test_pki.h"

namespace kqvsim {
namespace {

namespace fs = std::filesystem;

const std::string kUpdater = "#!/bin/sh\necho the updater ran\n" + std::string(1000, '#') + "\n";

struct Fetched {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string body;
  std::string location;
  double length = -1;  // Content-Length, -1 when none
};

// libcurl write callback that appends each chunk to the std::string passed as WRITEDATA; returning
// exactly size * count tells curl every byte was taken, and any other value would make curl abort
// the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// Ends a transfer once `bytes` of the body have come and the connection has
// then stayed open, with nothing more, for `quiet` of real time. The time is
// counted from the body's bytes, not from the request, so that a slow start
// under load does not end the transfer early.
struct Hold {
  curl_off_t bytes;
  std::chrono::milliseconds quiet;
  curl_off_t seen = 0;
  std::chrono::steady_clock::time_point since{};

  // Progress callback; of the four counts only the bytes downloaded so far (`now`) are used. Each
  // change in that count restarts the quiet clock. A nonzero return makes curl stop with
  // CURLE_ABORTED_BY_CALLBACK.
  static int check(void* self, curl_off_t, curl_off_t now, curl_off_t, curl_off_t) {
    Hold& h = *static_cast<Hold*>(self);
    const auto at = std::chrono::steady_clock::now();
    if (now != h.seen) {
      h.seen = now;
      h.since = at;
      return 0;
    }
    // Example: kUpdater is 10 + 21 + 1000 + 1 = 1032 bytes, so `bytes` is 516 in the stall test.
    // Once `now` reaches 516 and stays there for 300 ms, this returns 1.
    return h.seen >= h.bytes && at - h.since >= h.quiet ? 1 : 0;
  }
};

class SiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test runs in separate processes from sharing one directory.
    dir_ = fs::temp_directory_path() / ("kqvsimsite." + std::to_string(::getpid()));
    fs::create_directories(dir_ / "files");
    std::ofstream(dir_ / "files" / "qvupdate", std::ios::binary) << kUpdater;
    // The signing key pair, as sim.sh makes it (ECDSA P-256).
    EVP_PKEY* key = EVP_EC_gen("P-256");
    ASSERT_NE(nullptr, key);
    std::FILE* f = std::fopen((dir_ / "site.key").c_str(), "w");
    // The private key is written without a cipher or passphrase, so sign_site can load it with no
    // password.
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    f = std::fopen((dir_ / "site-key.pub").c_str(), "w");
    PEM_write_PUBKEY(f, key);
    std::fclose(f);
    EVP_PKEY_free(key);
    // Signatures are checked as a client does: with the public key alone.
    f = std::fopen((dir_ / "site-key.pub").c_str(), "r");
    // The public key is read back from the written PEM rather than taken from `key`, so checks use
    // exactly what a client would load.
    public_key_ = PEM_read_PUBKEY(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    ASSERT_NE(nullptr, public_key_);

    std::string error;
    // Each site path is mapped to a behaviour (file, badsig, nosig, cut, stall, status, redirect)
    // and, for the file kinds, to a name under dir_/files.
    ASSERT_TRUE(
        parse_config("[site]\n/qvupdate.exe = file qvupdate\n/bad/qvupdate.exe = badsig qvupdate\n"
                     "/no/qvupdate.exe = nosig qvupdate\n/cut/qvupdate.exe = cut qvupdate\n"
                     "/stall/qvupdate.exe = stall qvupdate\n/busy = status 503\n"
                     "/tohttp = redirect http://localhost:9/qvupdate.exe\n",
                     "site.conf", config_, error))
        << error;
    // Signed by the key's owner, and the table passed on as sim.sh does.
    SiteSignatures signatures, passed;
    ASSERT_TRUE(
        sign_site(config_, (dir_ / "files").string(), (dir_ / "site.key").string(), signatures, error))
        << error;
    // Signatures go through the text format and back before routing, and must compare equal, so
    // the routes run on what the table carries.
    ASSERT_TRUE(parse_signatures(format_signatures(signatures), passed, error)) << error;
    ASSERT_EQ(signatures, passed);
    ASSERT_TRUE(add_site_routes(config_, (dir_ / "files").string(), passed, server_, error)) << error;
    // Port 0 lets the server take a free port; get() builds its URL from server_.port().
    ASSERT_TRUE(server_.start(pki_.server("DNS:localhost"), 0, error)) << error;
  }
  void TearDown() override {
    server_.stop();
    EVP_PKEY_free(public_key_);
    fs::remove_all(dir_);
  }

  // Each call uses a fresh easy handle, so no connection or state is shared between requests.
  Fetched get(const std::string& path, const std::string& method = "GET", const std::string& header = {},
              long timeout_ms = 120000, Hold* hold = nullptr) {
    Fetched f;
    CURL* curl = curl_easy_init();
    const std::string url = "https://localhost:" + std::to_string(server_.port()) + path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Trusting the test CA keeps TLS peer and host checks on, for a certificate issued to
    // DNS:localhost.
    curl_easy_setopt(curl, CURLOPT_CAINFO, pki_.ca_file().c_str());
    // CUSTOMREQUEST sends the method text as given, which lets a malformed method such as "GE T"
    // reach the server.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &f.body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout_ms);
    if (hold) {
      // The progress callback is only called when NOPROGRESS is off.
      curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Hold::check);
      curl_easy_setopt(curl, CURLOPT_XFERINFODATA, hold);
    }
    curl_slist* headers = header.empty() ? nullptr : curl_slist_append(nullptr, header.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    f.code = curl_easy_perform(curl);
    // The response code stays 0 when no response was received, which the dropped-request test
    // relies on.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &f.status);
    char* location = nullptr;
    // Redirects are not followed, since FOLLOWLOCATION is never set; REDIRECT_URL gives the
    // Location target without a second request.
    if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
      f.location = location;
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    f.length = static_cast<double>(length);
    // The header list is freed only after curl_easy_perform, because curl reads it during the
    // transfer.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return f;
  }

  // Checks a SHA-256 signature with the public key alone. A result other than 1 (0 for a mismatch,
  // negative for a signature that cannot be parsed) counts as false.
  bool verifies(const std::string& data, const std::string& signature) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok =
        EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, public_key_) == 1 &&
        EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                         reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
    EVP_MD_CTX_free(ctx);
    return ok;
  }

  fs::path dir_;
  TestPki pki_{"Site test CA"};
  EVP_PKEY* public_key_ = nullptr;
  Config config_;
  HttpsServer server_;
};

TEST_F(SiteTest, ServesTheUpdaterWithASignatureThatVerifies) {
  const Fetched file = get("/qvupdate.exe");
  ASSERT_EQ(CURLE_OK, file.code);
  EXPECT_EQ(200, file.status);
  EXPECT_EQ(kUpdater, file.body);
  const Fetched sig = get("/qvupdate.exe.sig");
  ASSERT_EQ(200, sig.status);
  EXPECT_TRUE(verifies(file.body, sig.body));
  // Appending one byte must break the check, so the signature covers the body exactly, with
  // nothing trimmed or appended.
  EXPECT_FALSE(verifies(file.body + "x", sig.body)) << "the signature covers exactly the file";
}

TEST_F(SiteTest, BadAndMissingSignatures) {
  const Fetched bad = get("/bad/qvupdate.exe");
  EXPECT_EQ(kUpdater, bad.body);
  const Fetched bad_sig = get("/bad/qvupdate.exe.sig");
  ASSERT_EQ(200, bad_sig.status);
  EXPECT_FALSE(bad_sig.body.empty());
  // A badsig route still serves a nonempty .sig with status 200, but it does not verify against
  // the served file.
  EXPECT_FALSE(verifies(bad.body, bad_sig.body));
  EXPECT_EQ(kUpdater, get("/no/qvupdate.exe").body);
  // A nosig route serves the file but gives 404 for its .sig path.
  EXPECT_EQ(404, get("/no/qvupdate.exe.sig").status);
}

TEST_F(SiteTest, StatusesRedirectsAndMethods) {
  struct Case {
    const char* path;
    const char* method;
    long status;
  };
  for (const Case& c : {Case{"/busy", "GET", 503}, Case{"/nothing/here", "GET", 404},
                        Case{"/qvupdate.exe", "POST", 405}, Case{"/qvupdate.exe?v=1", "GET", 200}}) {
    const Fetched f = get(c.path, c.method);
    EXPECT_EQ(CURLE_OK, f.code) << c.path;
    EXPECT_EQ(c.status, f.status) << c.method << " " << c.path;
  }
  const Fetched away = get("/tohttp");
  EXPECT_EQ(302, away.status);
  // The 302 is seen as is, because get() does not follow it.
  EXPECT_EQ("http://localhost:9/qvupdate.exe", away.location);
}

TEST_F(SiteTest, ACutConnectionSendsHalfOfWhatItAnnounces) {
  const Fetched f = get("/cut/qvupdate.exe");
  // The cut route announces the full 1032-byte Content-Length, sends 516 bytes and then ends the
  // connection, so curl reports a partial file.
  EXPECT_EQ(CURLE_PARTIAL_FILE, f.code);
  EXPECT_EQ(200, f.status);
  EXPECT_EQ(static_cast<double>(kUpdater.size()), f.length);
  EXPECT_EQ(kUpdater.substr(0, kUpdater.size() / 2), f.body);
}

TEST_F(SiteTest, AStalledBodyHoldsTheConnection) {
  // Half the body comes, then nothing: the site neither ends the body nor
  // closes the connection (a close would end the transfer as a partial file).
  Hold hold{static_cast<curl_off_t>(kUpdater.size() / 2), std::chrono::milliseconds(300)};
  const Fetched f = get("/stall/qvupdate.exe", "GET", {}, 120000, &hold);
  // The 120 s timeout is far longer than the 300 ms quiet, so only the Hold callback can have
  // ended this transfer, and not a timeout or a close.
  EXPECT_EQ(CURLE_ABORTED_BY_CALLBACK, f.code);
  EXPECT_EQ(kUpdater.substr(0, kUpdater.size() / 2), f.body);
}

TEST_F(SiteTest, OversizedAndMalformedRequestsAreDroppedAndTheSiteServesOn) {
  // The cases are a 20000-byte header, a method with a space in it, and a GET that announces a
  // body of 999999999 bytes. Each must end the transfer with no status line at all.
  for (const auto& [method, header] :
       {std::pair<std::string, std::string>{"GET", "X-Big: " + std::string(20000, 'a')},
        {"GE T", ""},
        {"GET", "Content-Length: 999999999"}}) {
    const Fetched f = get("/qvupdate.exe", method, header);
    EXPECT_NE(CURLE_OK, f.code) << method << " " << header.substr(0, 20);
    EXPECT_EQ(0, f.status) << "no answer";
  }
  // A normal request afterwards proves the server kept running after each drop.
  EXPECT_EQ(kUpdater, get("/qvupdate.exe").body);
}

TEST(SiteRoutes, AFileKeyOrSignatureThatIsMissingStopsTheStart) {
  Config config;
  std::string error;
  ASSERT_TRUE(parse_config("[site]\n/u = file absent\n", "c", config, error));
  HttpsServer server;
  SiteSignatures signatures;
  // The file is read before the key is used, so a missing file is reported even when the key path
  // is also bad.
  EXPECT_FALSE(sign_site(config, "/nonexistent", "/nonexistent/key", signatures, error));
  EXPECT_EQ("/nonexistent/absent: cannot be read", error);
  EXPECT_FALSE(add_site_routes(config, "/nonexistent", {{"/u", "sig"}}, server, error));
  EXPECT_EQ("/nonexistent/absent: cannot be read", error);
  const fs::path dir = fs::temp_directory_path() / ("kqvsimsig." + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "absent") << "x";
  EXPECT_FALSE(sign_site(config, dir.string(), (dir / "no.key").string(), signatures, error));
  EXPECT_EQ((dir / "no.key").string() + ": not a readable PEM private key", error);
  // With the file and key present, routing fails because the table has no entry for /u.
  EXPECT_FALSE(add_site_routes(config, dir.string(), {{"/other", "sig"}}, server, error));
  EXPECT_EQ("[site] /u: no signature was made for it", error);
  fs::remove_all(dir);
}

TEST(SiteRoutes, TheSignatureTableReadsBackOnlyWhenWellFormed) {
  const SiteSignatures table{{"/a", std::string("\x00\xff\x10", 3)}, {"/b/c.exe", "sig"}};
  SiteSignatures back;
  std::string error;
  // The format is one line per entry: the path, one space, then the signature in lowercase hex
  // (for example "sig" becomes 736967).
  EXPECT_EQ("/a 00ff10\n/b/c.exe 736967\n", format_signatures(table));
  ASSERT_TRUE(parse_signatures(format_signatures(table), back, error)) << error;
  EXPECT_EQ(table, back);
  // Empty input is a valid, empty table.
  EXPECT_TRUE(parse_signatures("", back, error));
  EXPECT_TRUE(back.empty());
  // The inputs that must be rejected, in order: no hex field, an empty hex field, an empty path,
  // an odd number of digits, a non-hex digit, a repeated path, and a third field.
  for (const char* bad : {"/a\n", "/a \n", " 00\n", "/a 0\n", "/a 0g\n", "/a 00\n/a 01\n", "/a 00 11\n"}) {
    EXPECT_FALSE(parse_signatures(bad, back, error)) << bad;
  }
}

}  // namespace
}  // namespace kqvsim
