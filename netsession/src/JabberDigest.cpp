/*
 * Computes the digest log-in's proof with one OpenSSL context: SHA-1 over the stream id and then
 * the password, returned as lowercase hex in a SecretText, with the raw digest bytes wiped
 * afterwards.
 */
#include "JabberDigest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>

SecretText jabber_digest(std::string_view streamId, std::string_view password) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int mdLength = 0;
  // Fed in two parts, so that no joined copy of the password is left behind.
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha1(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), streamId.data(), streamId.size()) != 1 ||
      EVP_DigestUpdate(ctx.get(), password.data(), password.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), md, &mdLength) != 1) {
    // Any failed step gives an empty result, which auth_digest turns into -1.
    return SecretText();
  }
  static constexpr char kHex[] = "0123456789abcdef";
  SecretText hex;
  hex.reserve(2 * mdLength);
  for (unsigned int i = 0; i < mdLength; ++i) {
    // Each byte becomes two digits, high nibble first: 0xa3 gives "a3".
    hex += kHex[md[i] >> 4];
    hex += kHex[md[i] & 0x0f];
  }
  OPENSSL_cleanse(md, sizeof md);
  return hex;
}
