/*
 * Loads every certificate and CRL in a PEM text into an X509_STORE. It stops at the first entry
 * the store refuses. It returns false with a reason when an add or the parse fails, or when
 * nothing was added.
 */
#include "base/pem_roots.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <climits>

namespace kt::base {

bool AddPemToStore(X509_STORE* store, std::string_view pem, std::string* failure) {
  const auto fail = [failure](const char* why) {
    if (failure != nullptr) *failure = why;
    return false;
  };
  // BIO_new_mem_buf takes an int length, so larger texts are refused before the cast.
  if (pem.size() > static_cast<std::size_t>(INT_MAX)) return fail("too large");
  BIO* in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (in == nullptr) return fail("out of memory");
  // Clears the OpenSSL error queue so the reason read later comes from this parse.
  ERR_clear_error();
  STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(in, nullptr, nullptr, nullptr);
  BIO_free(in);
  int added = 0;
  bool ok = infos != nullptr;
  for (int i = 0; ok && i < sk_X509_INFO_num(infos); ++i) {
    const X509_INFO* info = sk_X509_INFO_value(infos, i);
    if (info->x509 != nullptr) {
      ok = X509_STORE_add_cert(store, info->x509) == 1;
      ++added;
    }
    if (ok && info->crl != nullptr) {
      ok = X509_STORE_add_crl(store, info->crl) == 1;
      ++added;
    }
  }
  sk_X509_INFO_pop_free(infos, X509_INFO_free);
  // A text with no certificate or CRL fails even though it parsed.
  if (ok && added > 0) return true;
  const char* reason = ERR_reason_error_string(ERR_peek_last_error());
  // Leaves the queue empty for later OpenSSL calls.
  ERR_clear_error();
  return fail(!ok && reason != nullptr ? reason : "no certificate in the file");
}

}  // namespace kt::base
