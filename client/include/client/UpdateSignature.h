// The check a downloaded updater must pass before it is started: its detached
// signature, fetched from the update address plus ".sig", verifies over the
// file's bytes with SHA-256 against the installation's public key (the
// machine-wide setting UpdateKeyFile, a PEM file; an ECDSA or RSA key). The
// signature is the raw output of `openssl dgst -sha256 -sign <key> <file>`.
#pragma once

#include <cstddef>
#include <string>

namespace kt::client {

// The largest signature the client accepts.
inline constexpr std::size_t kUpdateSignatureMax = 64 * 1024;

// Fetches `url` (http or https, the internet client's certificate and
// redirect rules) into `signature`: only a 200 answer of at most
// kUpdateSignatureMax bytes counts. False with `reason` otherwise.
bool FetchUpdateSignature(const std::string& url, std::string& signature, std::string& reason);

// Whether `signature` verifies over the bytes of `file` against the PEM
// public key in `key_file`. False with `reason` when the key cannot be read,
// the file cannot be read, or the signature does not verify.
bool VerifyUpdateSignature(const std::string& file, const std::string& signature, const std::string& key_file,
                           std::string& reason);

}  // namespace kt::client
