/*
 * Serves HTTPS on the loopback address. HttpsServer collects handlers keyed by method and path,
 * and start() loads the certificate, binds the port and runs one io_context on its own thread,
 * where Impl accepts connections. Each accepted socket becomes a Session, which does the TLS
 * handshake and reads a single request under size and time limits. It then takes its reply from
 * dispatch and writes, cuts, stalls or withholds that reply as its Delivery says. All sessions
 * share the route table by reference and a live-connection counter that caps how many exist.
 */
#include "HttpsServer.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <chrono>
#include <sstream>

#include "Log.h"

namespace kqvsim {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using Routes = std::map<std::pair<std::string, std::string>, HttpHandler>;

// The handshake and the request read share kRequestTime, the write gets kReplyTime, and a stalled
// or silent connection is held for up to kStallTime.
constexpr std::chrono::seconds kRequestTime{10};
constexpr std::chrono::seconds kReplyTime{30};
constexpr std::chrono::seconds kStallTime{120};
constexpr std::uint32_t kHeaderLimit = 8 * 1024;
constexpr std::uint64_t kBodyLimit = 64 * 1024;
constexpr int kMaxConnections = 64;

// An exact method and path match calls the handler. Otherwise, any route on the same path with
// another method gives 405, and no route on the path gives 404, both without a body.
HttpReply dispatch(const Routes& routes, const HttpRequest& request) {
  const auto it = routes.find({request.method, request.path});
  if (it != routes.end()) return it->second(request);
  for (const auto& [key, handler] : routes) {
    if (key.second == request.path) return HttpReply{405, "text/plain", {}, {}, HttpReply::Delivery::Whole};
  }
  return HttpReply{404, "text/plain", {}, {}, HttpReply::Delivery::Whole};
}

// Stays alive through the shared_from_this captured in each pending handler; when a handler ends
// without starting another, the session is destroyed and the counter drops.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, ssl::context& ctx, const Routes& routes, std::atomic<int>& count)
      : stream_(std::move(socket), ctx), routes_(routes), count_(count) {
    ++count_;
  }
  ~Session() { --count_; }

  void run() {
    // Starts the chain on the socket's strand, so this session's handlers never run concurrently.
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->handshake(); });
  }

 private:
  void handshake() {
    beast::get_lowest_layer(stream_).expires_after(kRequestTime);
    stream_.async_handshake(ssl::stream_base::server, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return self->drop("TLS handshake failed: " + ec.message());
      self->read();
    });
  }

  void read() {
    // Going over either limit fails the read, which drops the connection without any reply.
    parser_.header_limit(kHeaderLimit);
    parser_.body_limit(kBodyLimit);
    beast::get_lowest_layer(stream_).expires_after(kRequestTime);
    http::async_read(stream_, buffer_, parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                       if (ec) return self->drop("request dropped: " + ec.message());
                       self->answer();
                     });
  }

  void answer() {
    const auto& req = parser_.get();
    HttpRequest request;
    request.method = std::string(req.method_string());
    const std::string_view target(req.target().data(), req.target().size());
    // Everything from the first '?' on is removed, so "/a?x=1" is routed as "/a".
    request.path = std::string(target.substr(0, target.find('?')));
    request.body = req.body();
    beast::error_code ec;
    const tcp::endpoint remote = beast::get_lowest_layer(stream_).socket().remote_endpoint(ec);
    if (!ec) request.peer = remote.address().to_string();
    reply_ = dispatch(routes_, request);
    log_line("site: " + request.method + " " + printable(request.path) + " -> " +
             (reply_.delivery == HttpReply::Delivery::Silent ? std::string("no answer")
                                                             : std::to_string(reply_.status)));

    // Silent sends no headers at all and goes straight to holding the connection open.
    if (reply_.delivery == HttpReply::Delivery::Silent) return finish();
    http::response<http::empty_body> head{static_cast<http::status>(reply_.status), req.version()};
    head.set(http::field::server, "kqvsim");
    head.set(http::field::connection, "close");
    if (!reply_.location.empty()) head.set(http::field::location, reply_.location);
    // A null body still gets Content-Length 0, but no Content-Type.
    const std::string& body = reply_.body ? *reply_.body : empty_;
    if (reply_.body) head.set(http::field::content_type, reply_.content_type);
    head.content_length(body.size());
    std::ostringstream text;
    text << head.base();
    out_ = text.str();
    // Cut and Stall announce the full length but send only half: a 1001-byte body gets
    // Content-Length 1001 and 500 bytes written, since integer division rounds down.
    const size_t sent = reply_.delivery == HttpReply::Delivery::Whole ? body.size() : body.size() / 2;
    out_.append(body, 0, sent);
    beast::get_lowest_layer(stream_).expires_after(kReplyTime);
    net::async_write(stream_, net::buffer(out_),
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                       if (ec) return self->drop("reply not sent: " + ec.message());
                       self->finish();
                     });
  }

  void finish() {
    switch (reply_.delivery) {
      case HttpReply::Delivery::Whole:
        // Gives the TLS close_notify exchange 5 seconds; the socket is closed whatever the
        // outcome.
        beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(5));
        stream_.async_shutdown([self = shared_from_this()](beast::error_code) { self->close(); });
        break;
      case HttpReply::Delivery::Cut:
        close();  // no TLS close: the connection breaks off
        break;
      case HttpReply::Delivery::Stall:
      case HttpReply::Delivery::Silent:
        // Holds the connection until the client closes it (or a long time passes).
        beast::get_lowest_layer(stream_).expires_after(kStallTime);
        // Completes when the client sends data or closes, or when the timer expires and cancels
        // the read; each case ends in close().
        stream_.async_read_some(net::buffer(byte_), [self = shared_from_this()](
                                                        beast::error_code, std::size_t) { self->close(); });
        break;
    }
  }

  void drop(const std::string& why) {
    // A peer that closes without a TLS shutdown shows up as "stream truncated" and is not logged.
    if (why.find("stream truncated") == std::string::npos) log_line("site: " + why);
    close();
  }

  void close() {
    beast::error_code ignored;
    beast::get_lowest_layer(stream_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(stream_).close();
  }

  beast::ssl_stream<beast::tcp_stream> stream_;
  // Refers to HttpsServer's route table, which must not change while sessions run.
  const Routes& routes_;
  std::atomic<int>& count_;
  beast::flat_buffer buffer_{kHeaderLimit};
  http::request_parser<http::string_body> parser_;
  HttpReply reply_;
  std::string out_;
  const std::string empty_;
  char byte_[1] = {};
};

}  // namespace

// Sessions left when the loop stops die with `io`: what they use is declared before it.
struct HttpsServer::Impl {
  const Routes* routes = nullptr;
  std::atomic<int> connections{0};
  ssl::context tls{ssl::context::tls_server};
  net::io_context io{1};
  tcp::acceptor acceptor{io};

  void accept() {
    acceptor.async_accept(net::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
      // Cancellation from stop ends the accept loop; any other error only skips this connection.
      if (ec == net::error::operation_aborted) return;
      if (!ec) {
        // A refused socket is destroyed when this handler returns, which closes the connection
        // before any handshake.
        if (connections.load() >= kMaxConnections) {
          log_line("site: too many connections; one refused");
        } else {
          std::make_shared<Session>(std::move(socket), tls, *routes, connections)->run();
        }
      }
      accept();
    });
  }
};

HttpsServer::HttpsServer() : impl_(std::make_unique<Impl>()) {}

HttpsServer::~HttpsServer() { stop(); }

void HttpsServer::route(const std::string& method, const std::string& path, HttpHandler handler) {
  routes_[{method, path}] = std::move(handler);
}

bool HttpsServer::start(const std::string& cert_file, int port, std::string& error) {
  beast::error_code ec;
  impl_->tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                         ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
  impl_->tls.use_certificate_chain_file(cert_file, ec);
  if (!ec) impl_->tls.use_private_key_file(cert_file, ssl::context::pem, ec);
  if (ec) {
    error = cert_file + ": not a usable certificate and key: " + ec.message();
    return false;
  }
  // With port 0 the system picks a port, which is read back after listen succeeds.
  const tcp::endpoint where(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
  impl_->acceptor.open(where.protocol(), ec);
  if (!ec) impl_->acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) impl_->acceptor.bind(where, ec);
  if (!ec) impl_->acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + ec.message();
    return false;
  }
  port_ = impl_->acceptor.local_endpoint().port();
  impl_->routes = &routes_;
  impl_->accept();
  // The pending accept keeps run() busy until stop() stops the loop.
  thread_ = std::thread([this] { impl_->io.run(); });
  return true;
}

void HttpsServer::stop() {
  // Returns at once when no thread was started or it was already joined, so repeated calls do
  // nothing.
  if (!thread_.joinable()) return;
  impl_->io.stop();
  thread_.join();
}

}  // namespace kqvsim
