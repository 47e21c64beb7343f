#include "NoSignalSocket.h"

#include <openssl/bio.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace {

int nosignal_write(BIO* bio, const char* data, int length) {
  const int fd = static_cast<int>(BIO_get_fd(bio, nullptr));
  errno = 0;
  const int n = static_cast<int>(::send(fd, data, static_cast<size_t>(length), MSG_NOSIGNAL));
  // As OpenSSL's socket BIO: "try again" is a retry, anything else an error.
  BIO_clear_retry_flags(bio);
  if (n <= 0 && BIO_sock_should_retry(n)) BIO_set_retry_write(bio);
  return n;
}

int nosignal_puts(BIO* bio, const char* text) {
  const size_t length = std::strlen(text);
  return nosignal_write(bio, text, static_cast<int>(length));
}

// OpenSSL's socket BIO with the writes replaced; made once, kept for the
// process's life.
const BIO_METHOD* nosignal_method() {
  static BIO_METHOD* const method = [] {
    const BIO_METHOD* socket = BIO_s_socket();
    BIO_METHOD* m = BIO_meth_new(BIO_TYPE_SOCKET, "socket, writes without SIGPIPE");
    if (m == nullptr) return m;
    if (BIO_meth_set_write(m, nosignal_write) != 1 || BIO_meth_set_puts(m, nosignal_puts) != 1 ||
        BIO_meth_set_read(m, BIO_meth_get_read(socket)) != 1 ||
        BIO_meth_set_ctrl(m, BIO_meth_get_ctrl(socket)) != 1 ||
        BIO_meth_set_create(m, BIO_meth_get_create(socket)) != 1 ||
        BIO_meth_set_destroy(m, BIO_meth_get_destroy(socket)) != 1) {
      BIO_meth_free(m);
      return static_cast<BIO_METHOD*>(nullptr);
    }
    return m;
  }();
  return method;
}

}  // namespace

int use_nosignal_socket(SSL* ssl, int fd) {
  const BIO_METHOD* method = nosignal_method();
  if (ssl == nullptr || method == nullptr) return -1;
  BIO* bio = BIO_new(method);
  if (bio == nullptr) return -1;
  BIO_set_fd(bio, fd, BIO_NOCLOSE);
  // One BIO for both directions: SSL_set_bio takes the one reference.
  SSL_set_bio(ssl, bio, bio);
  return 0;
}
