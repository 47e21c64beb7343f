/*
 * Turns a request handle's settings into one HTTP exchange and runs it. Send builds a
 * TransferSetup from the request's verb, object, flags and credentials and from its connection and
 * session, replaces any earlier Transfer and waits for the response headers; Read pulls body bytes
 * from that transfer once answered_ is set. SendAsync runs Send on the worker thread and reports
 * through the status callback. Close sets closed_, which silences later notices, stops the
 * transfer and joins the worker.
 */
#include <cstdio>
#include <memory>

#include "inet_handle.h"
#include "inet_secret.h"
#include "inet_text.h"
#include "inet_trust.h"

namespace kt::inet {
namespace {

// The object as it goes on the request line: a leading "/", spaces and
// bytes above 0x7f escaped. False on a control character.
bool EncodeObject(const std::string& object, std::string& out) {
  out.clear();
  // Example: "a b" becomes "/a%20b" and byte 0xE9 becomes "%E9"; a "%" already present passes
  // unchanged.
  if (object.empty() || object.front() != '/') out += '/';
  for (char c : object) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return false;
    if (byte == ' ' || byte > 0x7f) {
      // Three characters and the terminating NUL fit exactly.
      char escaped[4];
      std::snprintf(escaped, sizeof(escaped), "%%%02X", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return true;
}

// Splits "Name: value\r\n..." into lines; false on a line without a name.
bool SplitHeaders(const std::string& text, std::vector<std::string>& lines) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    // "\r\n" ends a line at the "\r" and leaves an empty line at the "\n", which is skipped.
    const std::size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty()) continue;
    const std::size_t colon = line.find(':');
    // A line starting with ":" or holding no colon rejects the whole text; lines already pushed
    // stay in `lines`.
    if (colon == 0 || colon == std::string::npos) return false;
    lines.push_back(line);
  }
  return true;
}

}  // namespace

Request::Request(std::shared_ptr<InternetObject> connection, DWORD_PTR context, std::string verb,
                 std::string object, bool http10, std::vector<std::string> accept, DWORD flags)
    : InternetObject(HandleKind::kRequest, std::move(connection), context),
      verb_(std::move(verb)),
      object_(std::move(object)),
      http10_(http10),
      accept_(std::move(accept)),
      flags_(flags) {}

Request::~Request() {
  // The worker uses `this`, so it must end before the members go; credentials are wiped after.
  JoinWorker();
  for (auto& [option, value] : credentials_) Wipe(value);
}

bool Request::async() const { return connection().session().async(); }

DWORD Request::SendAsync(std::string headers, const std::string& body) {
  // Held throughout, so two SendAsync calls cannot both replace worker_; mu_ is only ever taken
  // inside it.
  std::lock_guard<std::mutex> worker(worker_mu_);
  {
    std::lock_guard<std::mutex> g(mu_);
    if (closed_) return ERROR_INTERNET_OPERATION_CANCELLED;
    // One asynchronous send at a time; the worker clears pending_ just before it reports.
    if (pending_) return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
    pending_ = true;
  }
  // The previous send has reported: its thread is at its end.
  if (worker_.joinable()) worker_.join();
  // The worker's copy of the body stays in one place (a move of a short
  // string would leave its bytes behind) and is wiped once sent.
  auto copy = std::make_unique<std::string>(body);
  worker_ = std::thread([this, headers = std::move(headers), body = std::move(copy)] {
    const DWORD error = Send(headers, *body);
    Wipe(*body);
    bool report = false;
    {
      std::lock_guard<std::mutex> g(mu_);
      pending_ = false;
      // Decided under mu_, so a Close that set closed_ first silences the report.
      report = !closed_;
    }
    if (!report) return;  // a closed handle hears nothing more
    // dwResult is TRUE on success, FALSE otherwise, with the error code beside it.
    INTERNET_ASYNC_RESULT result{error == 0 ? static_cast<DWORD_PTR>(TRUE) : static_cast<DWORD_PTR>(FALSE),
                                 error};
    Notify(INTERNET_STATUS_REQUEST_COMPLETE, &result, sizeof(result));
  });
  return ERROR_IO_PENDING;
}

void Request::JoinWorker() {
  std::thread worker;
  {
    std::lock_guard<std::mutex> g(worker_mu_);
    // Moved out under worker_mu_ so the join itself runs without that lock.
    worker = std::move(worker_);
  }
  if (!worker.joinable()) return;
  if (worker.get_id() == std::this_thread::get_id()) {
    // Closed from its own status callback, against the rule in wininet.h:
    // the thread cannot wait for itself and is left to end on its own.
    worker.detach();
    return;
  }
  worker.join();
}

Connection& Request::connection() const { return static_cast<Connection&>(*parent()); }

Transfer::NoticeSink Request::Sink() {
  return [this](const Notice& n) {
    {
      std::lock_guard<std::mutex> g(mu_);
      // Checked under mu_, but the callback runs after the lock is released.
      if (closed_) return;  // nothing after the handle began to close
    }
    switch (n.status) {
      case INTERNET_STATUS_REQUEST_SENT:
      case INTERNET_STATUS_RESPONSE_RECEIVED: {
        DWORD bytes = n.number;
        Notify(n.status, &bytes, sizeof(bytes));
        break;
      }
      case INTERNET_STATUS_SENDING_REQUEST:
      case INTERNET_STATUS_RECEIVING_RESPONSE:
        Notify(n.status, nullptr, 0);
        break;
      default: {
        // The length counts the NUL that std::string keeps after its data; e.g. "host" is passed
        // with length 5.
        std::string text = n.text;
        Notify(n.status, text.data(), static_cast<DWORD>(text.size() + 1));
        break;
      }
    }
  };
}

DWORD Request::Send(const std::string& headers, const std::string& body) {
  const Connection& con = connection();
  TransferSetup setup;
  const bool secure = (flags_ & INTERNET_FLAG_SECURE) != 0;
  const std::string scheme = secure ? "https" : "http";
  const int port = con.port() != INTERNET_INVALID_PORT_NUMBER ? con.port() : DefaultPort(scheme);
  std::string object;
  if (!EncodeObject(object_, object)) return ERROR_INTERNET_INVALID_URL;
  const std::string host = con.host().find(':') != std::string::npos ? "[" + con.host() + "]" : con.host();
  setup.url = scheme + "://" + host + ":" + std::to_string(port) + object;
  setup.host = con.host();
  setup.verb = verb_;
  setup.http10 = http10_;
  if (!SplitHeaders(headers, setup.headers)) return ERROR_HTTP_INVALID_HEADER;
  if (!accept_.empty()) {
    std::string accept = "Accept: ";
    for (std::size_t i = 0; i < accept_.size(); ++i) accept += (i > 0 ? ", " : "") + accept_[i];
    setup.headers.push_back(accept);
  }
  if ((flags_ & INTERNET_FLAG_PRAGMA_NOCACHE) != 0) setup.headers.push_back("Pragma: no-cache");
  setup.body = body;
  setup.agent = con.session().agent();
  setup.follow_redirects = (flags_ & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0;
  con.session().ChooseProxy(scheme, con.host(), setup);
  if (secure) setup.extra_roots = ReadExtraRoots();

  std::shared_ptr<Transfer> transfer;
  std::shared_ptr<Transfer> previous;
  DWORD error = 0;
  {
    std::lock_guard<std::mutex> g(mu_);
    if (closed_) return ERROR_INTERNET_OPERATION_CANCELLED;
    // Credentials set on this request win over the connection's; proxy credentials come only from
    // the request.
    const auto user = credentials_.find(INTERNET_OPTION_USERNAME);
    const auto password = credentials_.find(INTERNET_OPTION_PASSWORD);
    setup.user = user != credentials_.end() ? user->second : con.user();
    setup.password = password != credentials_.end() ? password->second : con.password();
    if (const auto p = credentials_.find(INTERNET_OPTION_PROXY_USERNAME); p != credentials_.end()) {
      setup.proxy_user = p->second;
    }
    if (const auto p = credentials_.find(INTERNET_OPTION_PROXY_PASSWORD); p != credentials_.end()) {
      setup.proxy_password = p->second;
    }
    transfer = std::make_shared<Transfer>(setup);
    // A failure here leaves transfer_ and answered_ as they were.
    if (!transfer->Prepare(error)) return error;
    previous = std::move(transfer_);
    transfer_ = transfer;
    answered_ = false;
  }
  // What was left of an earlier exchange on this handle goes.
  if (previous) previous->Stop();
  previous.reset();

  if (!transfer->Start(error)) return error;
  SendTimeouts timeouts;
  timeouts.connect = Timeout(INTERNET_OPTION_CONNECT_TIMEOUT);
  // No body uses SEND_TIMEOUT, any body DATA_SEND_TIMEOUT.
  timeouts.send = Timeout(body.empty() ? INTERNET_OPTION_SEND_TIMEOUT : INTERNET_OPTION_DATA_SEND_TIMEOUT);
  timeouts.receive = Timeout(INTERNET_OPTION_RECEIVE_TIMEOUT);
  error = transfer->WaitForHeaders(timeouts, Sink());
  if (error != 0) {
    // answered_ stays false, so Read refuses this transfer.
    transfer->Stop(error);
    return error;
  }
  std::lock_guard<std::mutex> g(mu_);
  if (closed_) return ERROR_INTERNET_OPERATION_CANCELLED;
  // Another Send may have replaced transfer_ meanwhile; only the current one is marked answered.
  if (transfer_ == transfer) answered_ = true;
  return 0;
}

std::shared_ptr<Transfer> Request::Answered(DWORD& error) const {
  std::lock_guard<std::mutex> g(mu_);
  if (closed_) {
    error = ERROR_INTERNET_OPERATION_CANCELLED;
    return nullptr;
  }
  if (!answered_) {
    error = ERROR_INTERNET_INCORRECT_HANDLE_STATE;
    return nullptr;
  }
  return transfer_;
}

DWORD Request::Read(char* buffer, DWORD size, DWORD& read) {
  // Zeroed first, so every failure reports no bytes read.
  read = 0;
  DWORD error = 0;
  const std::shared_ptr<Transfer> transfer = Answered(error);
  if (!transfer) return error;
  return transfer->Read(buffer, size, Timeout(INTERNET_OPTION_DATA_RECEIVE_TIMEOUT), read, Sink());
}

void Request::SetCredential(DWORD option, std::string value) {
  std::lock_guard<std::mutex> g(mu_);
  std::string& slot = credentials_[option];
  // The old value is wiped before the new one takes its place.
  Wipe(slot);
  slot = std::move(value);
}

void Request::Close() {
  std::shared_ptr<Transfer> transfer;
  {
    std::lock_guard<std::mutex> g(mu_);
    // Set before stopping, so notices from the stopping transfer and the worker's report are
    // dropped.
    closed_ = true;
    transfer = transfer_;
  }
  // Stop runs outside mu_; then the worker is joined, unless this is the worker's own thread.
  if (transfer) transfer->Stop(ERROR_INTERNET_OPERATION_CANCELLED);
  JoinWorker();
}

}  // namespace kt::inet
