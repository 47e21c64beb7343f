// A certificate authority made for one test, and server certificates it
// signs, as PEM files in a temporary folder that goes with the object.
//
//   TestPki pki;
//   setenv("TESSAROVAL_CA_FILE", pki.ca_file().c_str(), 1);   // trust it
//   std::string pem = pki.server("IP:127.0.0.1,DNS:localhost");
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

// Holds the CA key and certificate for its lifetime; each server() call writes a new file into
// dir_, signed by that CA.
class TestPki {
 public:
  explicit TestPki(const std::string& ca_name = "Inet test CA") {
    char tmpl[] = "/tmp/ktinetpki.XXXXXX";
    // mkdtemp fills in the XXXXXX of tmpl in place; dir_ keeps a copy of the resulting path.
    dir_ = mkdtemp(tmpl);
    ca_key_ = EVP_EC_gen("P-256");
    // The CA is made while ca_ is still null, so Make signs it with its own key and AddExtension
    // uses the certificate itself as issuer.
    ca_ = Make(ca_key_, ca_name, "", true);
    // The CA file holds only its certificate, no key.
    Write(ca_file(), ca_, nullptr);
  }
  ~TestPki() {
    X509_free(ca_);
    EVP_PKEY_free(ca_key_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  TestPki(const TestPki&) = delete;
  TestPki& operator=(const TestPki&) = delete;

  std::string ca_file() const { return dir_ + "/ca.pem"; }

  // A server certificate with the subjectAltName given, signed by the CA:
  // one PEM file with the certificate, the CA's and the key.
  std::string server(const std::string& alt_name) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = Make(key, "inet test server", alt_name, false);
    // count_ numbers the files server1.pem, server2.pem and so on.
    const std::string path = dir_ + "/server" + std::to_string(++count_) + ".pem";
    Write(path, cert, key);
    X509_free(cert);
    EVP_PKEY_free(key);
    return path;
  }

 private:
  void AddExtension(X509* cert, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, ca_ != nullptr ? ca_ : cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }

  X509* Make(EVP_PKEY* key, const std::string& common_name, const std::string& alt_name, bool is_ca) {
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    // Serials rise per certificate: the CA gets 1, the first server 2.
    ASN1_INTEGER_set(X509_get_serialNumber(cert), ++serial_);
    // Valid from one hour ago to one day ahead, so small clock differences do not matter.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1, 0);
    // The CA names itself as issuer; a server names the CA's subject.
    X509_set_issuer_name(cert, is_ca ? name : X509_get_subject_name(ca_));
    AddExtension(cert, NID_basic_constraints, is_ca ? "critical,CA:TRUE" : "CA:FALSE");
    if (is_ca) AddExtension(cert, NID_key_usage, "critical,keyCertSign,cRLSign");
    if (!is_ca) AddExtension(cert, NID_ext_key_usage, "serverAuth");
    if (!alt_name.empty()) AddExtension(cert, NID_subject_alt_name, alt_name);
    X509_sign(cert, is_ca ? key : ca_key_, EVP_sha256());
    return cert;
  }

  // The leaf certificate comes first, then the CA's, then the key: the order a chain file followed
  // by its key is read in. A path that cannot be opened writes nothing.
  void Write(const std::string& path, X509* cert, EVP_PKEY* key) const {
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return;
    PEM_write_X509(f, cert);
    if (key != nullptr) {
      PEM_write_X509(f, ca_);
      PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    }
    std::fclose(f);
  }

  std::string dir_;
  EVP_PKEY* ca_key_ = nullptr;
  X509* ca_ = nullptr;
  long serial_ = 0;
  int count_ = 0;
};
