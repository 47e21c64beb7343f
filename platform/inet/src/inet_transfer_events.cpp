// The curl side of a transfer: the callbacks that turn curl's progress into
// notices, headers and body for the caller, and curl's results into the
// internet error codes. They run on the transfer thread (see inet_transfer.h).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <sys/socket.h>

#include <string_view>

#include "inet_text.h"
#include "inet_transfer.h"
#include "inet_trust.h"
#include "win32/clock.h"

namespace kt::inet {
namespace {

// Tick count of the shared clock. It stamps phase_tick_ and activity_tick_ so each change of phase
// and each arrival of data is timed.
std::uint64_t Now() { return kt::clock::Get().Ticks(); }

// The certificate failure behind a refused handshake, as the internet codes
// name it.
DWORD CertificateError(int verify) {
  // Maps a failure code from OpenSSL verification onto the internet codes. Failures of name or
  // address become the CN error, failures of date the date error, and every trouble with the chain
  // of issuers becomes ERROR_INTERNET_INVALID_CA. Any code not listed here falls back to the
  // catch-all ERROR_INTERNET_SEC_CERT_ERRORS.
  switch (verify) {
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return ERROR_INTERNET_SEC_CERT_CN_INVALID;
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
    case X509_V_ERR_CERT_REVOKED:
      return ERROR_INTERNET_SEC_CERT_REVOKED;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
      return ERROR_INTERNET_INVALID_CA;
    default:
      return ERROR_INTERNET_SEC_CERT_ERRORS;
  }
}

// The index of the SSL_CTX's slot that points back to its Transfer.
int TransferIndex() {
  // A function-local static, so the slot is allocated once per process on first use, and that
  // first use is safe across threads. Every SSL_CTX that OnSslContext prepares stores its Transfer
  // at this same index.
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

// Keeps curl's verdict on each certificate of the chain and notes the first
// failure's reason, which curl does not always pass on.
int OnVerify(int preverify_ok, X509_STORE_CTX* store_ctx) {
  // A certificate OpenSSL already accepted is passed through unchanged. Returning 0 for any
  // certificate fails the handshake.
  if (preverify_ok == 1) return 1;
  // Reaches the Transfer by two steps. The store context gives the SSL through OpenSSL's
  // well-known slot, and the SSL's SSL_CTX gives the Transfer that OnSslContext placed there.
  auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store_ctx, SSL_get_ex_data_X509_STORE_CTX_idx()));
  if (ssl == nullptr) return 0;
  auto* t = static_cast<Transfer*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), TransferIndex()));
  // The Transfer is null for an SSL_CTX that OnSslContext never prepared. In that case the failure
  // stands, but nothing is noted.
  if (t != nullptr) t->NoteCertificateError(X509_STORE_CTX_get_error(store_ctx));
  return 0;
}

}  // namespace

void Transfer::NoteCertificateError(int verify) {
  // The exchange succeeds only while cert_error_ still holds X509_V_OK, so the first failure is
  // the one that stays. For example, an expired leaf followed by a name mismatch leaves
  // cert_error_ at the expired code, which later becomes ERROR_INTERNET_SEC_CERT_DATE_INVALID.
  int none = X509_V_OK;
  cert_error_.compare_exchange_strong(none, verify);
}

DWORD Transfer::MapResult(CURLcode code) {
  // OnHeader sets override_error_ when it refuses a header. Refusing makes curl end with
  // CURLE_WRITE_ERROR, which would otherwise read as a cancel, so the header's own reason wins
  // here.
  if (override_error_ != 0) return override_error_;
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
    case CURLE_PROXY:
      return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
      return ERROR_INTERNET_TIMEOUT;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR: {
      // The failure noted by OnVerify, if there was one. It names the certificate fault more
      // precisely than curl's code does.
      const int verify = cert_error_.load();
      if (verify != X509_V_OK) return CertificateError(verify);
      // A chain that verified: curl refused the name itself.
      return code == CURLE_PEER_FAILED_VERIFICATION ? ERROR_INTERNET_SEC_CERT_CN_INVALID
                                                    : ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    }
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
      return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return ERROR_INTERNET_INVALID_URL;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_BAD_CONTENT_ENCODING:
      return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_PARTIAL_FILE:
      return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_TOO_MANY_REDIRECTS:
      return ERROR_HTTP_REDIRECT_FAILED;
    case CURLE_ABORTED_BY_CALLBACK:
    // OnBody returns 0 once stop_ is set. curl reports that as a write error, so a stopped
    // transfer reads as cancelled.
    case CURLE_WRITE_ERROR:
      return ERROR_INTERNET_OPERATION_CANCELLED;
    case CURLE_OUT_OF_MEMORY:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_INTERNET_INTERNAL_ERROR;
  }
}

// curl calls this once per header line. The lines of each response, whether interim, redirect or
// final, are gathered into a block that starts at the status line and ends at the blank line. Only
// a final block is published to readers under mu_.
size_t Transfer::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto* t = static_cast<Transfer*>(self);
  const size_t n = size * count;
  // The limit counts what block_raw_ already holds plus this line. Returning 0 makes curl fail the
  // transfer, and override_error_ makes MapResult report an invalid response.
  if (t->block_raw_.size() + n > kHeaderLimit) {
    t->override_error_ = ERROR_HTTP_INVALID_SERVER_RESPONSE;
    return 0;
  }
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (!t->block_started_) {
    int status = 0;
    std::string reason;
    // The first line of every block must parse as a status line. Anything else ends the transfer
    // as an invalid response.
    if (!ParseStatusLine(line, status, reason)) {
      t->override_error_ = ERROR_HTTP_INVALID_SERVER_RESPONSE;
      return 0;
    }
    t->block_started_ = true;
    // Cleared for each new block, so that the body following a non-redirect answer is no longer
    // skipped by OnBody.
    t->block_is_redirect_ = false;
    t->block_status_ = status;
    t->block_reason_ = std::move(reason);
    t->block_raw_.assign(line);
    t->block_raw_ += "\r\n";
    // A status line proves the request went out, even if OnDebug has not yet counted all of its
    // bytes.
    if (!t->sent_) t->MarkSent();
    {
      std::lock_guard<std::mutex> g(t->mu_);
      t->activity_tick_ = Now();
    }
    // RECEIVING_RESPONSE is pushed once per transfer, not once per block. Interim answers and
    // redirects do not repeat it.
    if (!t->receiving_noted_) {
      t->receiving_noted_ = true;
      t->Push(INTERNET_STATUS_RECEIVING_RESPONSE);
    }
    return n;
  }
  // A header line that is not blank is added to block_raw_ with its CRLF restored.
  if (!line.empty()) {
    t->block_raw_.append(line);
    t->block_raw_ += "\r\n";
    return n;
  }
  // The blank line ends the block.
  t->block_started_ = false;
  // After the blank line, the published raw headers end in CRLF CRLF.
  t->block_raw_ += "\r\n";
  const int status = t->block_status_;
  // Nothing is published for an interim answer. The next status line restarts block_raw_ with
  // assign.
  if (status < 200) return n;  // an interim answer (100 Continue); the real one follows
  std::string location;
  // Holds back a redirect that curl itself will follow. For example, a 302 with "Location: /next"
  // and follow_redirects set is hidden, and its body is dropped by OnBody. A 302 without Location,
  // or any redirect when following is off, is published as the answer.
  if (t->setup_.follow_redirects &&
      (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) &&
      FindHeader(t->block_raw_, "Location", location) && !location.empty()) {
    t->block_is_redirect_ = true;
    return n;
  }
  {
    // Publishes status, reason, raw headers and phase together under mu_, so a waiter woken by cv_
    // sees a consistent answer. progress_ counts each change that waiters wake for.
    std::lock_guard<std::mutex> g(t->mu_);
    t->status_ = status;
    t->status_text_ = t->block_reason_;
    t->raw_headers_ = t->block_raw_;
    t->phase_ = Phase::kHeaders;
    t->phase_tick_ = t->activity_tick_ = Now();
    // Called with mu_ held, following the lock order stated in inet_watch.h: the transfer's lock
    // first, then the watch lock.
    t->SetAwaitingAnswer(false);
    t->notices_.push_back(
        Notice{INTERNET_STATUS_RESPONSE_RECEIVED, {}, static_cast<DWORD>(t->block_raw_.size())});
    ++t->progress_;
  }
  t->cv_.notify_all();
  return n;
}

size_t Transfer::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* t = static_cast<Transfer*>(self);
  const size_t n = size * count;
  // The redirect's body bytes are reported as consumed, so curl carries on to the next hop.
  if (t->block_is_redirect_) return n;  // the body of a redirect that is followed
  {
    std::lock_guard<std::mutex> g(t->mu_);
    // A stopped transfer refuses the bytes. curl then aborts with CURLE_WRITE_ERROR.
    if (t->stop_) return 0;
    // Counts the unread bytes, not all bytes received. The check runs before the append, so the
    // buffer can exceed kBodyBufferLimit by up to one chunk. When paused, curl delivers this same
    // chunk again after the transfer is unpaused, which is why it is not appended now.
    if (t->body_.size() - t->body_pos_ >= kBodyBufferLimit) {
      t->paused_ = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    t->body_.append(data, n);
    t->body_received_ += n;
    t->activity_tick_ = Now();
    // The reader wakes to these bytes: it waits no longer at the old count.
    t->SetReaderWaiting(false);
    ++t->progress_;
  }
  t->cv_.notify_all();
  return n;
}

// Moves the phase forward only, never back. It marks the transfer as awaiting its answer only
// while that phase is still kSent and the transfer is neither stopped nor finished. The notice
// carries the bytes OnDebug has counted so far, headers and body together.
void Transfer::MarkSent() {
  sent_ = true;
  {
    std::lock_guard<std::mutex> g(mu_);
    if (phase_ < Phase::kSent) {
      phase_ = Phase::kSent;
      phase_tick_ = Now();
    }
    if (phase_ == Phase::kSent && !stop_ && !finished_) SetAwaitingAnswer(true);
  }
  Push(INTERNET_STATUS_REQUEST_SENT, {}, static_cast<DWORD>(sent_header_bytes_ + sent_body_bytes_));
}

// curl calls this once the connection is ready, before the request is written. connected_ tells
// OnDebug that from here on, outgoing bytes belong to the request.
int Transfer::OnPrereq(void* self, char* remote_ip, char*, int, int) {
  auto* t = static_cast<Transfer*>(self);
  t->connected_ = true;
  {
    std::lock_guard<std::mutex> g(t->mu_);
    if (t->phase_ < Phase::kConnected) {
      t->phase_ = Phase::kConnected;
      t->phase_tick_ = Now();
    }
  }
  t->Push(INTERNET_STATUS_CONNECTED_TO_SERVER, remote_ip != nullptr ? remote_ip : "");
  t->Push(INTERNET_STATUS_SENDING_REQUEST);
  // CURL_PREREQFUNC_OK lets curl send the request.
  return CURL_PREREQFUNC_OK;
}

int Transfer::OnResolverStart(void*, void*, void* self) {
  auto* t = static_cast<Transfer*>(self);
  // Returning 0 lets curl go on with name resolution.
  t->Push(INTERNET_STATUS_RESOLVING_NAME, HostOf(t->current_url_));
  return 0;
}

// Each socket curl opens pushes both notices, with the address as text. An address family other
// than IPv4 or IPv6 gives empty text. The socket is created here with SOCK_CLOEXEC, so child
// processes do not inherit it.
curl_socket_t Transfer::OnOpenSocket(void* self, curlsocktype, struct curl_sockaddr* address) {
  auto* t = static_cast<Transfer*>(self);
  char text[INET6_ADDRSTRLEN] = "";
  if (address->family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&address->addr);
    inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text));
  } else if (address->family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address->addr);
    inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof(text));
  }
  t->Push(INTERNET_STATUS_NAME_RESOLVED, text);
  t->Push(INTERNET_STATUS_CONNECTING_TO_SERVER, text);
  const int fd = socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  // CURL_SOCKET_BAD tells curl the socket could not be made.
  return fd < 0 ? CURL_SOCKET_BAD : fd;
}

// Counts the bytes of the request as curl writes them, so that MarkSent fires once the whole
// request is out. For example, with a 10-byte body sent as 4 then 6 bytes, the second chunk brings
// sent_body_bytes_ to 10, which is at least the body's size.
int Transfer::OnDebug(CURL*, curl_infotype type, char*, size_t size, void* self) {
  auto* t = static_cast<Transfer*>(self);
  // Bytes before the connection is ready belong to a proxy's tunnel.
  if (!t->connected_ || t->sent_) return 0;
  if (type == CURLINFO_HEADER_OUT) {
    t->sent_header_bytes_ += size;
    // Without a body, the headers are the whole request.
    if (t->setup_.body.empty()) t->MarkSent();
  } else if (type == CURLINFO_DATA_OUT) {
    t->sent_body_bytes_ += size;
    if (t->sent_body_bytes_ >= t->setup_.body.size()) t->MarkSent();
  }
  return 0;
}

// curl calls this for each new SSL_CTX. It installs the shared trust store, the back pointer used
// by OnVerify, and peer verification that runs through OnVerify.
CURLcode Transfer::OnSslContext(CURL*, void* ssl_ctx, void* self) {
  auto* t = static_cast<Transfer*>(self);
  auto* ctx = static_cast<SSL_CTX*>(ssl_ctx);
  X509_STORE* store = TrustStoreFor(t->setup_.extra_roots);
  // Failing here makes curl abort before connecting. MapResult reports it as a security channel
  // error.
  if (store == nullptr) return CURLE_SSL_CACERT_BADFILE;
  SSL_CTX_set_cert_store(ctx, store);  // takes our reference
  // OnVerify finds the Transfer through this slot. The Transfer must outlive the handshake.
  if (SSL_CTX_set_ex_data(ctx, TransferIndex(), t) != 1) return CURLE_SSL_CONNECT_ERROR;
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, &OnVerify);
  return CURLE_OK;
}

}  // namespace kt::inet
