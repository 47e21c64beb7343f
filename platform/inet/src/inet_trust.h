// The roots a server's certificate must chain to: the system's store plus
// the PEM file named by TESSAROVAL_CA_FILE when it is set.
//
// Reading the system's roots is slow, so one store is built per process for
// each setting of the variable and shared by every TLS connection (an
// X509_STORE is reference-counted and safe to share between threads). A
// store whose extra file could not be read is not kept, and the next
// request tries again; the system's roots still stand for it.
#pragma once

#include <openssl/x509_vfy.h>

#include <string>

namespace kt::inet {

// A new reference to the store for `ca_file` ("" for the system's roots
// alone), or null when none could be made. The caller frees it
// (X509_STORE_free).
X509_STORE* TrustStoreFor(const std::string& ca_file);

}  // namespace kt::inet
