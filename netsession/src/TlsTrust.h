// What a TLS connection to the server must prove: a certificate chain that
// ends in a trusted root (the system's store, plus the PEM file named by the
// environment variable KELMO_CA_FILE_VARIABLE when it is set) and a
// certificate that names the server host. ACE's SSL connector checks neither,
// so each connection's SSL object is set up here before its handshake.
#pragma once

#include <openssl/ssl.h>

#include <memory>
#include <string>

class TlsTrust {
 public:
  TlsTrust();
  ~TlsTrust();
  TlsTrust(const TlsTrust&) = delete;
  TlsTrust& operator=(const TlsTrust&) = delete;

  // Builds the store of trusted roots afresh (the setting may have changed).
  // 0, or -1 when the named file cannot be read: the system's roots still
  // stand, and the reason is logged.
  int load();
  // Requires a verified chain from the store, TLS 1.2 or later, and a
  // certificate for `host` (a DNS name, also sent as the server name, or an
  // IP address); 0, or -1 when ssl cannot be set up (nothing to check against).
  int configure(SSL* ssl, const std::string& host) const;

  // Why the handshake of ssl failed, for the log.
  static std::string failure_reason(SSL* ssl);

 private:
  X509_STORE* store_ = nullptr;
};
