// TLS over a socket whose writes never raise SIGPIPE: OpenSSL's own socket
// BIO writes with write(), which kills a process that writes to a peer that
// has gone away (unless the thread blocks the signal, at four system calls a
// send). This BIO is OpenSSL's socket BIO with send(MSG_NOSIGNAL) for its
// writes; a write to a closed connection fails with EPIPE instead.
#pragma once

#include <openssl/ssl.h>

// Makes fd the socket of ssl (reads and writes), in place of SSL_set_fd's
// BIO. The socket stays open when the BIO goes. 0, or -1 (ssl unchanged).
int use_nosignal_socket(SSL* ssl, int fd);
