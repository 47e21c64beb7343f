// What a TLS connection to the server must prove: a certificate chain that
// ends in a trusted root (the system's store, plus the PEM file named by the
// environment variable KELMO_CA_FILE_VARIABLE when it is set) and a
// certificate that names the server host in its subjectAltName (the subject's
// common name does not count). ACE's SSL connector checks neither, so each
// connection's SSL object is set up here before its handshake.
//
// The named file is opened without blocking and read only when it is a
// regular file of at most kMaxCaFile bytes; anything else in its place is
// refused as an unreadable file is.
//
// Reading the system's roots takes tens of milliseconds, so the store is
// built once per process for each setting of the variable and shared by
// every connection; a store whose named file could not be read is not kept,
// and the next connection tries again.
#pragma once

#include <openssl/ssl.h>

#include <string>

class TlsTrust {
 public:
  // The largest CA file read (a system's whole bundle is a few hundred KiB).
  static constexpr long kMaxCaFile = 4L * 1024 * 1024;

  TlsTrust();
  ~TlsTrust();
  TlsTrust(const TlsTrust&) = delete;
  TlsTrust& operator=(const TlsTrust&) = delete;

  // Takes the shared store for the setting now in force, building it when
  // there is none yet. 0, or -1 when the named file cannot be read: the
  // system's roots still stand, and the reason is logged.
  int load();
  // Requires a verified chain from the store, TLS 1.2 or later, and a
  // certificate for `host` (a DNS name, also sent as the server name, or an
  // IP address); 0, or -1 when ssl cannot be set up (nothing to check against).
  int configure(SSL* ssl, const std::string& host) const;

  // The store taken by the last load (null before one).
  const X509_STORE* store() const { return store_; }

  // Why the handshake of ssl failed, for the log.
  static std::string failure_reason(SSL* ssl);

 private:
  X509_STORE* store_ = nullptr;
};
