// Trusted roots given as PEM text (the bytes of a CA file read by the
// caller), added to an OpenSSL store.
#pragma once

#include <openssl/x509_vfy.h>

#include <string>
#include <string_view>

namespace kt::base {

// Adds the certificates and revocation lists of `pem` to `store`, as
// X509_STORE_load_file does with a file it opens itself. True when at least
// one was added and none failed; otherwise false, with the reason in
// `failure` when it is given.
bool AddPemToStore(X509_STORE* store, std::string_view pem, std::string* failure = nullptr);

}  // namespace kt::base
