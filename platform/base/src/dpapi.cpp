/*
 * Protects and unprotects data with AES-256-GCM under a per-user key read from protect.key in the
 * user config root. A blob holds a five-byte header (magic, version), a 12-byte random IV, the
 * 16-byte tag and then the ciphertext. The header and any caller entropy are authenticated but not
 * stored, so unprotecting needs the same entropy. Results are copied into LocalAlloc blocks for
 * the caller, and the key and decrypted bytes are wiped once used.
 */
#include "win32/dpapi.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "user_key.h"
#include "win32/roots.h"

namespace kt::dpapi {
namespace {

constexpr unsigned char kMagic[4] = {'K', 'T', 'D', 'P'};
constexpr unsigned char kVersion = 1;
constexpr std::size_t kHeaderSize = sizeof kMagic + 1;
constexpr std::size_t kIvSize = 12;
constexpr std::size_t kTagSize = 16;
// 5 + 12 + 16 = 33 bytes are added to each input, so an empty input gives a 33-byte blob.
constexpr std::size_t kOverhead = kHeaderSize + kIvSize + kTagSize;
// EVP counts in int; nothing a caller protects comes near this.
constexpr DWORD kMaxInput = 1u << 30;

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

bool ValidBlob(const DATA_BLOB* blob) {
  // A null data pointer is accepted only with a length of zero.
  return blob && (blob->pbData || blob->cbData == 0) && blob->cbData <= kMaxInput;
}

// The key wiped when it goes out of scope.
struct ScopedKey {
  UserKey bytes{};
  ~ScopedKey() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// Authenticated with the data: the blob's header and the caller's entropy.
bool AddAad(EVP_CIPHER_CTX* ctx, const unsigned char* header, const DATA_BLOB* entropy) {
  int len = 0;
  // With a null output buffer, EVP_CipherUpdate takes additional authenticated data. The header
  // and entropy must go in the same order on both sides.
  if (EVP_CipherUpdate(ctx, nullptr, &len, header, static_cast<int>(kHeaderSize)) != 1) return false;
  if (entropy && entropy->cbData > 0 &&
      EVP_CipherUpdate(ctx, nullptr, &len, entropy->pbData, static_cast<int>(entropy->cbData)) != 1) {
    return false;
  }
  return true;
}

BOOL HandOut(const unsigned char* bytes, std::size_t size, DATA_BLOB* out) {
  auto* block = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, size));
  if (!block) return FALSE;
  if (size) std::memcpy(block, bytes, size);
  out->pbData = block;
  out->cbData = static_cast<DWORD>(size);
  return TRUE;
}

}  // namespace

std::filesystem::path KeyFile() { return roots::UserConfigRoot() / "protect.key"; }

}  // namespace kt::dpapi

using namespace kt::dpapi;

BOOL CryptProtectData(DATA_BLOB* pDataIn, LPCWSTR /*szDataDescr*/, DATA_BLOB* pOptionalEntropy,
                      LPVOID /*pvReserved*/, CRYPTPROTECT_PROMPTSTRUCT* /*pPromptStruct*/, DWORD dwFlags,
                      DATA_BLOB* pDataOut) {
  if (!ValidBlob(pDataIn) || !pDataOut || (pOptionalEntropy && !ValidBlob(pOptionalEntropy))) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  // Only per-user protection is offered; the machine-wide flag is refused.
  if (dwFlags & CRYPTPROTECT_LOCAL_MACHINE) return Fail(ERROR_NOT_SUPPORTED);
  ScopedKey key;
  if (DWORD rc = LoadUserKey(KeyFile(), key.bytes); rc != ERROR_SUCCESS) return Fail(rc);

  std::vector<unsigned char> blob(kOverhead + pDataIn->cbData);
  std::memcpy(blob.data(), kMagic, sizeof kMagic);
  blob[sizeof kMagic] = kVersion;
  unsigned char* iv = blob.data() + kHeaderSize;
  unsigned char* tag = iv + kIvSize;
  unsigned char* sealed = tag + kTagSize;
  // A fresh random IV for each blob, because GCM needs an IV that never repeats under the same
  // key.
  if (RAND_bytes(iv, static_cast<int>(kIvSize)) != 1) return Fail(ERROR_GEN_FAILURE);

  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int len = 0;
  bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), iv) == 1 &&
            AddAad(ctx.get(), blob.data(), pOptionalEntropy) &&
            (pDataIn->cbData == 0 || EVP_EncryptUpdate(ctx.get(), sealed, &len, pDataIn->pbData,
                                                       static_cast<int>(pDataIn->cbData)) == 1) &&
            EVP_EncryptFinal_ex(ctx.get(), sealed + len, &len) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag) == 1;
  if (!ok) return Fail(ERROR_GEN_FAILURE);
  return HandOut(blob.data(), blob.size(), pDataOut);
}

BOOL CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr, DATA_BLOB* pOptionalEntropy,
                        LPVOID /*pvReserved*/, CRYPTPROTECT_PROMPTSTRUCT* /*pPromptStruct*/,
                        DWORD /*dwFlags*/, DATA_BLOB* pDataOut) {
  if (ppszDataDescr) *ppszDataDescr = nullptr;
  if (!ValidBlob(pDataIn) || !pDataOut || (pOptionalEntropy && !ValidBlob(pOptionalEntropy))) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  const unsigned char* in = pDataIn->pbData;
  // The length is checked first, so a short blob is never read past its end.
  if (pDataIn->cbData < kOverhead || std::memcmp(in, kMagic, sizeof kMagic) != 0 ||
      in[sizeof kMagic] != kVersion) {
    return Fail(ERROR_INVALID_DATA);
  }
  ScopedKey key;
  if (DWORD rc = LoadUserKey(KeyFile(), key.bytes); rc != ERROR_SUCCESS) return Fail(rc);

  const unsigned char* iv = in + kHeaderSize;
  const unsigned char* tag = iv + kIvSize;
  const unsigned char* sealed = tag + kTagSize;
  const std::size_t sealed_size = pDataIn->cbData - kOverhead;
  std::vector<unsigned char> plain(sealed_size);
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int len = 0;
  bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), iv) == 1 &&
            AddAad(ctx.get(), in, pOptionalEntropy) &&
            (sealed_size == 0 ||
             EVP_DecryptUpdate(ctx.get(), plain.data(), &len, sealed, static_cast<int>(sealed_size)) == 1) &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize),
                                const_cast<unsigned char*>(tag)) == 1 &&
            EVP_DecryptFinal_ex(ctx.get(), plain.data() + len, &len) == 1;
  // Every decryption failure, including failed authentication, is reported as ERROR_INVALID_DATA.
  BOOL handed = ok ? HandOut(plain.data(), plain.size(), pDataOut) : Fail(ERROR_INVALID_DATA);
  // The plaintext copy is wiped whether or not it was handed out.
  OPENSSL_cleanse(plain.data(), plain.size());
  return handed;
}
