/*
 * Fetches a detached signature over HTTP or HTTPS and checks a downloaded file against it with a
 * PEM public key. FetchUpdateSignature returns the response body as raw bytes, and
 * VerifyUpdateSignature passes those bytes unchanged to OpenSSL as the signature over the file's
 * SHA-256 digest. Both functions return false with a readable reason on any failure, and the
 * fetched signature is always empty when the fetch fails. The two functions share no state, so a
 * caller fetches first and then verifies.
 */
#include "client/UpdateSignature.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "win32/wininet.h"

namespace kt::client {
namespace {

// Used for both the connect timeout and the receive timeout, so a stalled server gives up after 10
// seconds on either step.
constexpr DWORD kSignatureTimeoutMs = 10000;

// Closes an internet handle when it goes.
struct InetCloser {
  // unique_ptr never calls its deleter on a null handle. The handles declared later are destroyed
  // first, so the request closes before the connection, and the connection before the session.
  void operator()(void* handle) const { InternetCloseHandle(handle); }
};
using InetPtr = std::unique_ptr<void, InetCloser>;

// Builds a reason such as "the signature could not be fetched (error 12007)" from a Windows or
// WinINet error number.
std::string ErrorNumber(const char* what, DWORD error) {
  char text[96];
  std::snprintf(text, sizeof text, "%s (error %lu)", what, static_cast<unsigned long>(error));
  return text;
}

}  // namespace

// Every return of false leaves signature empty: it is cleared here, nothing is appended before the
// status check, and the read failures clear it again.
bool FetchUpdateSignature(const std::string& url, std::string& signature, std::string& reason) {
  signature.clear();
  char host[256] = {};
  char path[2048] = {};
  char extra[2048] = {};
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = sizeof host;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = sizeof path;
  parts.lpszExtraInfo = extra;
  parts.dwExtraInfoLength = sizeof extra;
  // Only http and https schemes are accepted. Other schemes, and text InternetCrackUrlA cannot
  // split, fail before any network call.
  if (!InternetCrackUrlA(url.c_str(), 0, 0, &parts) ||
      (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
    reason = "the signature's address is not valid";
    return false;
  }
  const std::string object = std::string(path[0] ? path : "/") + extra;
  InetPtr root(InternetOpenA("Tessaroval", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!root) {
    reason = ErrorNumber("the signature could not be fetched", GetLastError());
    return false;
  }
  DWORD timeout = kSignatureTimeoutMs;
  InternetSetOptionA(root.get(), INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
  InternetSetOptionA(root.get(), INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
  InetPtr connection(
      InternetConnectA(root.get(), host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  LPCSTR accept[] = {"*/*", nullptr};
  // These flags fetch from the server, bypass any cached copy and keep the answer out of the
  // cache.
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE;
  if (parts.nScheme == INTERNET_SCHEME_HTTPS) flags |= INTERNET_FLAG_SECURE;
  InetPtr request(connection ? HttpOpenRequestA(connection.get(), "GET", object.c_str(), "HTTP/1.1", nullptr,
                                                accept, flags, 0)
                             : nullptr);
  if (!request || !HttpSendRequestA(request.get(), nullptr, 0, nullptr, 0)) {
    reason = ErrorNumber("the signature could not be fetched", GetLastError());
    return false;
  }
  // If the status query itself fails, status stays 0 and the reason reads "HTTP 0".
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!HttpQueryInfoA(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                      nullptr) ||
      status != HTTP_STATUS_OK) {
    char text[96];
    std::snprintf(text, sizeof text, "no signature was found (HTTP %lu)", static_cast<unsigned long>(status));
    reason = text;
    return false;
  }
  std::vector<char> buffer(4096);
  for (;;) {
    DWORD got = 0;
    if (!InternetReadFile(request.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got)) {
      reason = ErrorNumber("the signature could not be read", GetLastError());
      signature.clear();
      return false;
    }
    if (got == 0) break;
    // The size is checked before appending, so the body never grows past kUpdateSignatureMax.
    if (signature.size() + got > kUpdateSignatureMax) {
      reason = "the signature is too large";
      signature.clear();
      return false;
    }
    signature.append(buffer.data(), got);
  }
  if (signature.empty()) {
    reason = "the signature is empty";
    return false;
  }
  return true;
}

// Returns true only when EVP_DigestVerifyFinal returns 1. A mismatch (0) and an error (negative)
// both count as an invalid signature.
bool VerifyUpdateSignature(const std::string& file, const std::string& signature, const std::string& key_file,
                           std::string& reason) {
  if (key_file.empty()) {
    reason = "no key to check the update is installed";
    return false;
  }
  std::unique_ptr<BIO, decltype(&BIO_free)> key_bio(BIO_new_file(key_file.c_str(), "r"), &BIO_free);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      key_bio ? PEM_read_bio_PUBKEY(key_bio.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
  if (!key) {
    // The calls to ERR_clear_error empty OpenSSL's per-thread error queue, so later OpenSSL calls
    // on this thread don't see failures from here.
    ERR_clear_error();
    reason = "the key to check the update cannot be read";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    reason = "the downloaded update cannot be read";
    return false;
  }
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // The digest is SHA-256. The signing algorithm follows the type of the loaded key.
  if (!context || EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) {
    ERR_clear_error();
    reason = "the update's signature cannot be checked";
    return false;
  }
  std::vector<char> buffer(64 * 1024);
  // The last partial read sets eof and fail, but gcount still reports its bytes, so the tail is
  // hashed before the loop ends.
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const std::streamsize got = in.gcount();
    if (got > 0 && EVP_DigestVerifyUpdate(context.get(), buffer.data(), static_cast<std::size_t>(got)) != 1) {
      ERR_clear_error();
      reason = "the update's signature cannot be checked";
      return false;
    }
  }
  // bad() marks a real read error. The eof and fail left by the final short read are expected and
  // are not errors.
  if (in.bad()) {
    reason = "the downloaded update cannot be read";
    return false;
  }
  const int verified = EVP_DigestVerifyFinal(
      context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size());
  ERR_clear_error();
  if (verified != 1) {
    reason = "the update's signature is not valid";
    return false;
  }
  return true;
}

}  // namespace kt::client
