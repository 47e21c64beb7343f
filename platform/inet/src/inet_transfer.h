// One HTTP(S) exchange over libcurl: a request sent, its response's headers
// and body, redirects followed within one scheme.
//
// Threads: Prepare sets the curl handles up before any other thread sees the
// object; from then on the transfer thread (started by Start, joined by Stop)
// is the only one that touches them (its curl callbacks are in
// inet_transfer_events.cpp); it drives a multi handle, and
// curl_multi_wakeup breaks its wait when Stop is asked. The caller's thread
// (HttpSendRequestA, InternetReadFile) takes what the transfer thread leaves
// under `mu_`: notices for the status callback, the response's headers, and
// at most kBodyBufferLimit bytes of body (the transfer pauses curl when the
// caller falls behind). The caller measures every time-out on the installed
// clock, so a test with a fake clock decides when one passes. Any thread may
// call Stop; `join_mu_` makes sure only one joins. Lock order: `mu_`, then
// the installed clock's own lock (its timed waits); `join_mu_` is never taken
// with `mu_` held, and no user callback runs with either held.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "win32/wininet.h"

namespace kt::inet {

// Everything the exchange needs, copied from the handles when it is sent.
// Its secrets (the passwords and the body) are wiped when it goes; it has no
// move, which would leave the bytes of a short string behind.
struct TransferSetup {
  TransferSetup() = default;
  TransferSetup(const TransferSetup&) = default;
  TransferSetup& operator=(const TransferSetup&) = default;
  ~TransferSetup();

  std::string url;  // scheme://host:port/object
  std::string host;
  std::string verb = "GET";
  bool http10 = false;
  std::vector<std::string> headers;  // "Name: value", no line ends
  std::string body;
  std::string agent;
  std::string user, password;              // the server's credentials
  std::string proxy_user, proxy_password;  // the proxy's credentials
  bool env_proxy = true;                   // take the proxy from the environment
  std::string proxy;                       // else this one ("" = direct)
  bool follow_redirects = true;
  std::string extra_roots;  // the PEM bytes of the extra trusted roots, may be empty
};

// A status notice waiting for the caller's thread.
struct Notice {
  DWORD status = 0;
  std::string text;  // for text notices
  DWORD number = 0;  // for byte counts
};

// The per-phase time-outs of a send, in milliseconds (INFINITE: none).
struct SendTimeouts {
  DWORD connect = INFINITE;
  DWORD send = INFINITE;
  DWORD receive = INFINITE;
};

class Transfer {
 public:
  // Bytes of body held for the caller before curl is paused.
  static constexpr std::size_t kBodyBufferLimit = 64 * 1024;
  // Bytes of one response's header block.
  static constexpr std::size_t kHeaderLimit = 64 * 1024;
  // Redirects followed for one request.
  static constexpr int kMaxRedirects = 10;

  using NoticeSink = std::function<void(const Notice&)>;

  explicit Transfer(const TransferSetup& setup);
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Sets up the curl handles; false (with the error) when that fails. Call
  // before the object is shared with other threads.
  bool Prepare(DWORD& error);
  // Starts the transfer thread (not when Stop came first); false with the
  // error when it cannot be started.
  bool Start(DWORD& error);

  // Waits for the final response's headers, passing each notice to `sink` on
  // this thread. 0, or the error that ended the exchange.
  DWORD WaitForHeaders(const SendTimeouts& timeouts, const NoticeSink& sink);

  // Fills `buffer` with up to `size` bytes of body, waiting at most
  // `timeout` ms for each piece. 0 with *read bytes (0 at the end), or the
  // error; an error after some bytes is kept for the next call, so those
  // bytes are not lost.
  DWORD Read(char* buffer, DWORD size, DWORD timeout, DWORD& read, const NoticeSink& sink);

  // Stops the exchange: a waiting caller ends with `reason`; the transfer
  // thread is joined. Safe to call from any thread, and twice.
  void Stop(DWORD reason = ERROR_INTERNET_OPERATION_CANCELLED);

  // Notes why the server's certificate chain failed (the first reason
  // only); called by the TLS layer on the transfer thread.
  void NoteCertificateError(int verify);

  // The final response (after WaitForHeaders succeeded).
  int status() const;
  std::string status_text() const;
  std::string raw_headers() const;  // status line and header lines, CRLF each, blank line at the end
  // The value of the first header named `name` (case-insensitive); false
  // when there is none.
  bool header(const std::string& name, std::string& value) const;

 private:
  enum class Phase { kStarting, kConnected, kSent, kHeaders };

  void Run();
  bool PrepareHandle();
  // Sets (or, after a redirect to another server, drops) the server's
  // credentials.
  void ApplyCredentials(bool on);
  void MarkSent();
  // Report to the test hooks' watch (inet_watch.h); `mu_` is held.
  void SetAwaitingAnswer(bool on);
  void SetReaderWaiting(bool on);
  bool FollowRedirect();
  // Records the end of the exchange: `error` (0 = complete).
  void Finish(DWORD error);
  void Push(DWORD status, std::string text = {}, DWORD number = 0);
  void DrainNotices(std::unique_lock<std::mutex>& lock, const NoticeSink& sink);
  DWORD MapResult(CURLcode code);

  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static int OnPrereq(void* self, char* remote_ip, char* local_ip, int remote_port, int local_port);
  static int OnResolverStart(void* resolver, void* reserved, void* self);
  static curl_socket_t OnOpenSocket(void* self, curlsocktype purpose, struct curl_sockaddr* address);
  static int OnDebug(CURL* easy, curl_infotype type, char* data, size_t size, void* self);
  static CURLcode OnSslContext(CURL* easy, void* ssl_ctx, void* self);

  // Set by Prepare, then only the transfer thread touches these.
  TransferSetup setup_;
  CURL* easy_ = nullptr;
  CURLM* multi_ = nullptr;
  curl_slist* header_list_ = nullptr;
  int redirects_ = 0;
  std::string current_url_;
  std::string origin_;  // scheme://host:port of the first request
  // The transfer layer's text for why the exchange failed (its thread's).
  char curl_error_[CURL_ERROR_SIZE] = {};
  std::size_t sent_header_bytes_ = 0;
  std::size_t sent_body_bytes_ = 0;
  bool connected_ = false;
  bool sent_ = false;
  bool block_started_ = false;      // a header block is being read
  bool block_is_redirect_ = false;  // the current response is followed, its body dropped
  int block_status_ = 0;
  std::string block_reason_;
  std::string block_raw_;
  bool receiving_noted_ = false;
  DWORD override_error_ = 0;        // a callback's reason for stopping curl
  std::atomic<int> cert_error_{0};  // X509_V_OK until a certificate fails

  mutable std::mutex mu_;  // guards everything below
  std::condition_variable_any cv_;
  Phase phase_ = Phase::kStarting;
  std::uint64_t phase_tick_ = 0;     // when the phase began (installed clock)
  std::uint64_t activity_tick_ = 0;  // when bytes last arrived
  std::uint64_t progress_ = 0;       // counts every change a waiter looks at
  std::deque<Notice> notices_;
  std::string body_;  // received; bytes before body_pos_ were read
  std::size_t body_pos_ = 0;
  bool paused_ = false;
  bool finished_ = false;
  std::uint64_t body_received_ = 0;  // bytes of the final response's body
  bool awaiting_answer_ = false;     // sent in full, no answer yet
  bool reader_waiting_ = false;      // a Read waits for more body
  DWORD error_ = 0;                  // why the exchange ended early
  bool stop_ = false;
  DWORD stop_reason_ = 0;
  int status_ = 0;
  std::string status_text_;
  std::string raw_headers_;

  std::mutex join_mu_;  // taken by whoever joins `thread_`
  std::thread thread_;
};

}  // namespace kt::inet
