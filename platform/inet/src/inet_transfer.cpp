/*
 * Runs one HTTP(S) exchange on a libcurl multi handle driven by its own thread, and passes results
 * to the caller's thread through state guarded by mu_. Prepare builds the handles and Start
 * launches Run, which performs, polls, follows redirects hop by hop and ends with Finish.
 * WaitForHeaders and Read wait on cv_ for progress_ to change, drain queued notices outside the
 * lock and call Stop when a time-out passes. Stop records a first-wins reason, wakes both sides
 * and joins the thread. Read drains body_, which lets Run resume a paused curl.
 */
#include "inet_transfer.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "inet_report.h"
#include "inet_secret.h"
#include "inet_text.h"
#include "inet_watch.h"
#include "win32/clock.h"

namespace kt::inet {
namespace {

std::uint64_t Now() { return kt::clock::Get().Ticks(); }

// Ticks are those of the installed clock: a 5000 ms time-out from tick 1000 gives 6000, and
// INFINITE gives kForever.
std::uint64_t DeadlineFrom(std::uint64_t start, DWORD timeout) {
  return timeout == INFINITE ? kt::clock::kForever : start + timeout;
}

void GlobalInit() {
  static std::once_flag once;
  // curl_global_init runs only once per process, however many transfers are prepared.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

TransferSetup::~TransferSetup() {
  Wipe(password);
  Wipe(proxy_password);
  Wipe(body);
}

Transfer::Transfer(const TransferSetup& setup) : setup_(setup) {}

// Stop joins the transfer thread first, so no callback can run while the handles are freed; the
// easy handle leaves the multi handle before either is cleaned up.
Transfer::~Transfer() {
  Stop();
  if (multi_ != nullptr && easy_ != nullptr) curl_multi_remove_handle(multi_, easy_);
  if (easy_ != nullptr) curl_easy_cleanup(easy_);
  if (multi_ != nullptr) curl_multi_cleanup(multi_);
  curl_slist_free_all(header_list_);
}

bool Transfer::Prepare(DWORD& error) {
  GlobalInit();
  multi_ = curl_multi_init();
  easy_ = curl_easy_init();
  // Both handles stay assigned on failure, and the destructor frees whichever exists.
  if (multi_ == nullptr || easy_ == nullptr || !PrepareHandle() ||
      curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
    error = ERROR_INTERNET_INTERNAL_ERROR;
    return false;
  }
  return true;
}

bool Transfer::Start(DWORD& error) {
  {
    std::lock_guard<std::mutex> g(mu_);
    // The connect time-out counts from here. If Stop came first, no thread starts and
    // WaitForHeaders returns stop_reason_.
    phase_tick_ = activity_tick_ = Now();
    if (stop_) return true;  // closed already; the wait reports it
  }
  // thread_ is assigned under join_mu_, so a concurrent Stop either sees it joinable or has
  // already joined nothing.
  std::lock_guard<std::mutex> j(join_mu_);
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    error = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
  return true;
}

bool Transfer::PrepareHandle() {
  CURL* e = easy_;
  current_url_ = setup_.url;
  origin_ = OriginOf(setup_.url);
  bool ok = true;
  // ok keeps the first failure; later options are still set, but PrepareHandle returns false.
  auto set = [&ok](CURLcode c) { ok = ok && c == CURLE_OK; };
  set(curl_easy_setopt(e, CURLOPT_URL, current_url_.c_str()));
  set(curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https"));
  // Emptied so Run can tell whether curl wrote its own error text.
  curl_error_[0] = '\0';
  set(curl_easy_setopt(e, CURLOPT_ERRORBUFFER, curl_error_));
  // Redirects are followed here, one hop at a time, so that the scheme of
  // each hop can be checked and announced.
  set(curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L));
  set(curl_easy_setopt(e, CURLOPT_HTTP_VERSION,
                       setup_.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1));
  set(curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
  // Certificates are always checked: the chain up to a trusted root (the
  // system's store plus the extra file, see inet_trust.h) and the name.
  set(curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L));
  set(curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L));
  set(curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)));
  // curl loads no roots of its own; OnSslContext gives the connection the
  // shared store.
  set(curl_easy_setopt(e, CURLOPT_CAINFO, nullptr));
  set(curl_easy_setopt(e, CURLOPT_CAPATH, nullptr));
  set(curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &Transfer::OnSslContext));
  set(curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, this));
  set(curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader));
  set(curl_easy_setopt(e, CURLOPT_HEADERDATA, this));
  set(curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnBody));
  set(curl_easy_setopt(e, CURLOPT_WRITEDATA, this));
  set(curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &Transfer::OnPrereq));
  set(curl_easy_setopt(e, CURLOPT_PREREQDATA, this));
  set(curl_easy_setopt(e, CURLOPT_RESOLVER_START_FUNCTION, &Transfer::OnResolverStart));
  set(curl_easy_setopt(e, CURLOPT_RESOLVER_START_DATA, this));
  set(curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &Transfer::OnOpenSocket));
  set(curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, this));
  // The debug callback reports the bytes of the request as they go out; it
  // is called only in verbose mode, and then nothing goes to stderr.
  set(curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, &Transfer::OnDebug));
  set(curl_easy_setopt(e, CURLOPT_DEBUGDATA, this));
  set(curl_easy_setopt(e, CURLOPT_VERBOSE, 1L));
  set(curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
  if (!setup_.agent.empty()) set(curl_easy_setopt(e, CURLOPT_USERAGENT, setup_.agent.c_str()));
  // Without an explicit proxy curl takes the user's environment (http_proxy,
  // https_proxy, all_proxy, no_proxy): the system's configured settings.
  if (!setup_.env_proxy) set(curl_easy_setopt(e, CURLOPT_PROXY, setup_.proxy.c_str()));
  // Proxy credentials are set only with a proxy user, and only Basic is offered.
  if (!setup_.proxy_user.empty()) {
    set(curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, setup_.proxy_user.c_str()));
    set(curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, setup_.proxy_password.c_str()));
    set(curl_easy_setopt(e, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC)));
  }
  ApplyCredentials(true);
  for (const std::string& h : setup_.headers) {
    // On a null return the old list is kept, so header_list_ still owns the nodes already added
    // and the destructor frees them.
    curl_slist* next = curl_slist_append(header_list_, h.c_str());
    if (next == nullptr) return false;
    header_list_ = next;
  }
  if (header_list_ != nullptr) set(curl_easy_setopt(e, CURLOPT_HTTPHEADER, header_list_));
  const std::string& verb = setup_.verb;
  // HEAD sends no body. Any body, or POST, uses POSTFIELDS; curl keeps a pointer to setup_.body
  // rather than a copy, which the member outlives. "PUT" with 3 bytes gives size 3 and a custom
  // verb, GET uses HTTPGET, and any other bodyless verb such as "DELETE" is sent as a custom
  // request.
  if (verb == "HEAD") {
    set(curl_easy_setopt(e, CURLOPT_NOBODY, 1L));
  } else if (!setup_.body.empty() || verb == "POST") {
    set(curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(setup_.body.size())));
    set(curl_easy_setopt(e, CURLOPT_POSTFIELDS, setup_.body.data()));
    if (verb != "POST") set(curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, verb.c_str()));
  } else if (verb == "GET") {
    set(curl_easy_setopt(e, CURLOPT_HTTPGET, 1L));
  } else {
    set(curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, verb.c_str()));
  }
  return ok;
}

// The results of these setopt calls are not checked.
void Transfer::ApplyCredentials(bool on) {
  // The caller gave these for this server: they go with the first request
  // (Basic), and are dropped when a redirect leads to another server.
  if (on && !setup_.user.empty()) {
    curl_easy_setopt(easy_, CURLOPT_USERNAME, setup_.user.c_str());
    curl_easy_setopt(easy_, CURLOPT_PASSWORD, setup_.password.c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
  } else {
    curl_easy_setopt(easy_, CURLOPT_USERNAME, nullptr);
    curl_easy_setopt(easy_, CURLOPT_PASSWORD, nullptr);
  }
}

void Transfer::Run() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mu_);
      if (stop_) return;
      if (paused_) {
        // Waits until Read drains the held body below the limit: with 70000 bytes held, reading
        // 10000 leaves 60000 < 65536, and curl resumes.
        cv_.wait(lock, [&] { return stop_ || body_.size() - body_pos_ < kBodyBufferLimit; });
        if (stop_) return;
        paused_ = false;
        // mu_ is released first, because resuming runs curl's callbacks on this thread inside the
        // call.
        lock.unlock();
        // May deliver what curl held back, through OnBody.
        curl_easy_pause(easy_, CURLPAUSE_CONT);
      }
    }
    int running = 0;
    if (curl_multi_perform(multi_, &running) != CURLM_OK) {
      Finish(ERROR_INTERNET_INTERNAL_ERROR);
      return;
    }
    int left = 0;
    bool ended = false;
    CURLcode result = CURLE_OK;
    // Every queued message is read; only CURLMSG_DONE ends the hop.
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
      if (msg->msg == CURLMSG_DONE) {
        ended = true;
        result = msg->data.result;
      }
    }
    if (ended) {
      // A completed response marked as a redirect is followed rather than reported; FollowRedirect
      // has already called Finish when it returns false.
      if (result == CURLE_OK && block_is_redirect_) {
        if (FollowRedirect()) continue;
        return;
      }
      long connect_code = 0;
      curl_easy_getinfo(easy_, CURLINFO_HTTP_CONNECTCODE, &connect_code);
      // HTTP_CONNECTCODE is the proxy's answer to CONNECT; a 407 there ends curl with an error,
      // which is turned into a normal 407 response.
      if (result != CURLE_OK && connect_code == HTTP_STATUS_PROXY_AUTH_REQ) {
        // The proxy refused the tunnel: the caller sees its answer as the
        // response, as for a request the proxy forwards.
        std::lock_guard<std::mutex> g(mu_);
        status_ = HTTP_STATUS_PROXY_AUTH_REQ;
        status_text_ = "Proxy Authentication Required";
        raw_headers_ = "HTTP/1.1 407 Proxy Authentication Required\r\n\r\n";
        phase_ = Phase::kHeaders;
        result = CURLE_OK;
      }
      if (result != CURLE_OK) {
        // The error code alone does not say what was wrong with a response
        // (a negative Content-Length, say): the transfer layer's text does.
        ReportProblem(origin_ + ": " + (curl_error_[0] != '\0' ? curl_error_ : curl_easy_strerror(result)));
      }
      Finish(result == CURLE_OK ? 0 : MapResult(result));
      return;
    }
    {
      std::lock_guard<std::mutex> g(mu_);
      // While paused, the loop goes back to wait on cv_ instead of polling curl.
      if (paused_) continue;
    }
    // Waits up to 1000 ms for socket activity; curl_multi_wakeup from Stop ends the wait early.
    curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
  }
}

bool Transfer::FollowRedirect() {
  char* target = nullptr;
  curl_easy_getinfo(easy_, CURLINFO_REDIRECT_URL, &target);
  if (target == nullptr) {
    Finish(ERROR_HTTP_REDIRECT_FAILED);
    return false;
  }
  const std::string next = target;
  // The count is raised before the check, so the eleventh redirect fails.
  if (++redirects_ > kMaxRedirects) {
    Finish(ERROR_HTTP_REDIRECT_FAILED);
    return false;
  }
  const std::string from = SchemeOf(current_url_);
  const std::string to = SchemeOf(next);
  // SchemeOf lowercases both sides, so "HTTP" to "http" is the same scheme; https to http gives
  // ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR.
  if (from != to) {
    // Never from https to http; nor the other way, which the caller did not
    // ask for either.
    Finish(from == "https"
               ? ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR
               : (to == "https" ? ERROR_INTERNET_HTTP_TO_HTTPS_ON_REDIR : ERROR_HTTP_REDIRECT_FAILED));
    return false;
  }
  Push(INTERNET_STATUS_REDIRECT, next);
  // The handle leaves the multi handle and is added again below, which restarts it on the new URL.
  curl_multi_remove_handle(multi_, easy_);
  current_url_ = next;
  curl_easy_setopt(easy_, CURLOPT_URL, current_url_.c_str());
  if (OriginOf(next) != origin_) ApplyCredentials(false);
  // 303 always turns into GET, but 301 and 302 only when the first request was a POST.
  if (block_status_ == 303 || ((block_status_ == 301 || block_status_ == 302) && setup_.verb == "POST")) {
    curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
  }
  // Per-hop state is reset so the next response's headers and sends are counted afresh.
  block_started_ = false;
  block_is_redirect_ = false;
  connected_ = false;
  sent_ = false;
  sent_header_bytes_ = sent_body_bytes_ = 0;
  {
    std::lock_guard<std::mutex> g(mu_);
    activity_tick_ = Now();
  }
  if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
    Finish(ERROR_INTERNET_INTERNAL_ERROR);
    return false;
  }
  return true;
}

void Transfer::Finish(DWORD error) {
  {
    std::lock_guard<std::mutex> g(mu_);
    // The first error is kept, so a later Finish or timeout cannot replace it.
    if (!finished_) {
      finished_ = true;
      error_ = error;
    }
    SetAwaitingAnswer(false);
    // Raising progress_ wakes any WaitUntil whose predicate compares it.
    ++progress_;
  }
  cv_.notify_all();
}

void Transfer::SetAwaitingAnswer(bool on) {
  // Only changes reach the watch, so repeated calls do not report twice.
  if (awaiting_answer_ == on) return;
  awaiting_answer_ = on;
  watch::SetAwaitingAnswer(this, on);
}

void Transfer::SetReaderWaiting(bool on) {
  if (reader_waiting_ == on) return;
  reader_waiting_ = on;
  watch::SetReaderWaiting(this, on, body_received_);
}

void Transfer::Push(DWORD status, std::string text, DWORD number) {
  {
    std::lock_guard<std::mutex> g(mu_);
    notices_.push_back(Notice{status, std::move(text), number});
    ++progress_;
  }
  cv_.notify_all();
}

void Transfer::DrainNotices(std::unique_lock<std::mutex>& lock, const NoticeSink& sink) {
  while (!notices_.empty()) {
    Notice n = std::move(notices_.front());
    notices_.pop_front();
    // Without a sink, notices are dropped; with one, the sink runs unlocked and the lock is taken
    // back before the queue is checked again.
    if (!sink) continue;
    lock.unlock();
    sink(n);
    lock.lock();
  }
}

DWORD Transfer::WaitForHeaders(const SendTimeouts& timeouts, const NoticeSink& sink) {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    DrainNotices(lock, sink);
    // The stop reason is checked before the headers, so a Stop beats a response that has already
    // arrived.
    if (stop_) return stop_reason_;
    if (phase_ == Phase::kHeaders) return 0;
    // A finish with no final headers and no error counts as an invalid response.
    if (finished_) return error_ != 0 ? error_ : ERROR_HTTP_INVALID_SERVER_RESPONSE;
    std::uint64_t deadline = kt::clock::kForever;
    switch (phase_) {
      case Phase::kStarting:
        deadline = DeadlineFrom(phase_tick_, timeouts.connect);
        break;
      case Phase::kConnected:
        deadline = DeadlineFrom(phase_tick_, timeouts.send);
        break;
      case Phase::kSent:
      case Phase::kHeaders:
        // Receive time counts from the later of the phase start and the last arriving bytes: with
        // 3000 ms, phase at 100 and bytes at 2500, the deadline is 5500.
        deadline = DeadlineFrom(std::max(phase_tick_, activity_tick_), timeouts.receive);
        break;
    }
    if (Now() >= deadline) {
      // Stop takes mu_ and join_mu_, so mu_ is released before calling it.
      lock.unlock();
      Stop(ERROR_INTERNET_TIMEOUT);
      lock.lock();
      return stop_reason_;
    }
    const std::uint64_t seen = progress_;
    kt::clock::Get().WaitUntil(lock, cv_, deadline, [&] { return progress_ != seen; });
  }
}

DWORD Transfer::Read(char* buffer, DWORD size, DWORD timeout, DWORD& read, const NoticeSink& sink) {
  read = 0;
  DWORD error = 0;
  std::unique_lock<std::mutex> lock(mu_);
  const std::uint64_t start = Now();
  while (read < size) {
    DrainNotices(lock, sink);
    if (stop_) {
      error = stop_reason_;
      break;
    }
    // Held bytes are handed over first, even after a stop or finish.
    const std::size_t held = body_.size() - body_pos_;
    if (held > 0) {
      const std::size_t n = std::min<std::size_t>(held, size - read);
      std::memcpy(buffer + read, body_.data() + body_pos_, n);
      body_pos_ += n;
      read += static_cast<DWORD>(n);
      // When everything held has been read, the buffer is emptied so it does not grow without
      // bound.
      if (body_pos_ == body_.size()) {
        body_.clear();
        body_pos_ = 0;
      }
      // Wakes Run if it is paused waiting for room.
      cv_.notify_all();
      continue;
    }
    if (finished_) {
      error = error_;
      break;
    }
    // Each arrival of bytes pushes the deadline forward; the time-out is not a limit on the whole
    // read.
    const std::uint64_t deadline = DeadlineFrom(std::max(start, activity_tick_), timeout);
    if (Now() >= deadline) {
      lock.unlock();
      Stop(ERROR_INTERNET_TIMEOUT);
      lock.lock();
      error = stop_reason_;
      break;
    }
    const std::uint64_t seen = progress_;
    SetReaderWaiting(true);
    kt::clock::Get().WaitUntil(lock, cv_, deadline, [&] { return progress_ != seen; });
    SetReaderWaiting(false);
  }
  // Bytes already copied are handed over; the error stays and ends the next
  // read.
  return read > 0 ? 0 : error;
}

void Transfer::Stop(DWORD reason) {
  {
    std::lock_guard<std::mutex> g(mu_);
    // The first reason wins; later calls only wake the waiters again and join.
    if (!stop_) {
      stop_ = true;
      stop_reason_ = reason;
    }
    SetAwaitingAnswer(false);
    ++progress_;
  }
  cv_.notify_all();
  if (multi_ != nullptr) curl_multi_wakeup(multi_);
  std::lock_guard<std::mutex> j(join_mu_);
  // A Stop made on the transfer thread itself, from Run's own calls, does not join.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

// These accessors copy under mu_, so they can be read while the transfer thread still runs.
int Transfer::status() const {
  std::lock_guard<std::mutex> g(mu_);
  return status_;
}

std::string Transfer::status_text() const {
  std::lock_guard<std::mutex> g(mu_);
  return status_text_;
}

std::string Transfer::raw_headers() const {
  std::lock_guard<std::mutex> g(mu_);
  return raw_headers_;
}

bool Transfer::header(const std::string& name, std::string& value) const {
  std::lock_guard<std::mutex> g(mu_);
  return FindHeader(raw_headers_, name, value);
}

}  // namespace kt::inet
