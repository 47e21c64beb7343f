// What the internet client's tests share: a test CA that the client trusts
// (through TESSAROVAL_CA_FILE), a server certificate for 127.0.0.1 and
// localhost, handles that close themselves, and a whole fetch in one call.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "test_http_server.h"
#include "test_pki.h"
#include "win32/wininet.h"

namespace kt::inet::testing {

// Closes its handle when it goes.
class InetHandle {
 public:
  explicit InetHandle(HINTERNET h = nullptr) : h_(h) {}
  ~InetHandle() {
    if (h_ != nullptr) InternetCloseHandle(h_);
  }
  InetHandle(InetHandle&& other) noexcept : h_(other.h_) { other.h_ = nullptr; }
  InetHandle(const InetHandle&) = delete;
  InetHandle& operator=(const InetHandle&) = delete;
  HINTERNET get() const { return h_; }
  // Forgets the handle (it was closed another way).
  void forget() { h_ = nullptr; }

 private:
  HINTERNET h_;
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// How one request went.
struct Outcome {
  bool sent = false;
  DWORD error = 0;   // of the send, or of the read that failed
  DWORD status = 0;  // HTTP status after a send that worked
  std::string body;
  std::vector<DWORD> reads;  // the size of each read, the last one 0 at the end
};

class InetTest : public ::testing::Test {
 protected:
  // A DWORD option on a handle (null: the process).
  static void SetDword(HINTERNET h, DWORD option, DWORD value) {
    ASSERT_TRUE(InternetSetOptionA(h, option, &value, sizeof(value)));
  }

  static InetHandle OpenRoot(DWORD access = INTERNET_OPEN_TYPE_DIRECT, const char* proxy = nullptr) {
    return InetHandle(InternetOpenA("inet-test", access, proxy, nullptr, 0));
  }

  // A request to host:port for object under `root`; its connection is kept
  // in `connections_` and closed with the test.
  HINTERNET OpenRequest(HINTERNET root, const std::string& host, int port, const std::string& object,
                        DWORD flags, DWORD_PTR context = 0) {
    HINTERNET con = InternetConnectA(root, host.c_str(), static_cast<INTERNET_PORT>(port), nullptr, nullptr,
                                     INTERNET_SERVICE_HTTP, 0, context);
    if (con == nullptr) return nullptr;
    connections_.emplace_back(con);
    static LPCSTR accept[] = {"*/*", nullptr};
    return HttpOpenRequestA(con, "GET", object.c_str(), "HTTP/1.1", nullptr, accept, flags, context);
  }

  // Sends a request and reads the whole body in pieces of `piece` bytes.
  static Outcome SendAndRead(HINTERNET request, const std::string& headers = "", DWORD piece = 1024) {
    Outcome out;
    out.sent = HttpSendRequestA(request, headers.empty() ? nullptr : headers.c_str(),
                                static_cast<DWORD>(headers.size()), nullptr, 0) != FALSE;
    if (!out.sent) {
      out.error = GetLastError();
      return out;
    }
    DWORD size = sizeof(out.status);
    HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &out.status, &size, nullptr);
    std::vector<char> buffer(piece);
    for (;;) {
      DWORD got = 0;
      if (!InternetReadFile(request, buffer.data(), piece, &got)) {
        out.error = GetLastError();
        break;
      }
      out.reads.push_back(got);
      if (got == 0) break;
      out.body.append(buffer.data(), got);
    }
    return out;
  }

  Outcome Fetch(const std::string& host, int port, const std::string& object, DWORD flags,
                const std::string& headers = "") {
    InetHandle root = OpenRoot();
    InetHandle request(OpenRequest(root.get(), host, port, object, flags));
    if (request.get() == nullptr) {
      Outcome failed;
      failed.error = GetLastError();
      return failed;
    }
    return SendAndRead(request.get(), headers);
  }

  TestPki pki_;
  const std::string pem_ = pki_.server("IP:127.0.0.1,DNS:localhost");
  ScopedEnv ca_{"TESSAROVAL_CA_FILE", pki_.ca_file()};
  ScopedEnv http_proxy_{"http_proxy", std::nullopt};
  ScopedEnv https_proxy_{"https_proxy", std::nullopt};
  ScopedEnv all_proxy_{"all_proxy", std::nullopt};
  std::vector<InetHandle> connections_;
};

}  // namespace kt::inet::testing
