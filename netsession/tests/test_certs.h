// Certificates made for one test: a certificate authority and server
// certificates it signs, written as PEM files in a temporary folder that goes
// with the object.
//
//   TestCerts certs;
//   std::string ca = certs.ca_file();                       // trust this
//   std::string pem = certs.server("localhost", "");        // CN only, no subjectAltName
//   std::string san = certs.server("other.invalid", "DNS:localhost");
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

class TestCerts {
 public:
  TestCerts() {
    char tmpl[] = "/tmp/ktcerts.XXXXXX";
    dir_ = mkdtemp(tmpl);
    caKey_ = EVP_EC_gen("P-256");
    ca_ = make(caKey_, "Test CA of one test", "", nullptr, nullptr, true);
    write(ca_file(), ca_, nullptr);
  }
  ~TestCerts() {
    X509_free(ca_);
    EVP_PKEY_free(caKey_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  TestCerts(const TestCerts&) = delete;
  TestCerts& operator=(const TestCerts&) = delete;

  std::string ca_file() const { return dir_ + "/ca.pem"; }

  // A server certificate for commonName, with the subjectAltName value given
  // (none when empty), signed by the CA: a PEM file holding the certificate,
  // the CA's and the key.
  std::string server(const std::string& commonName, const std::string& altName) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = make(key, commonName, altName, ca_, caKey_, false);
    const std::string path = dir_ + "/server" + std::to_string(++count_) + ".pem";
    write(path, cert, key);
    X509_free(cert);
    EVP_PKEY_free(key);
    return path;
  }

 private:
  static void add_extension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer != nullptr ? issuer : cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }

  X509* make(EVP_PKEY* key, const std::string& commonName, const std::string& altName, X509* issuer,
             EVP_PKEY* issuerKey, bool isCa) {
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), ++serial_);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    X509_set_issuer_name(cert, issuer != nullptr ? X509_get_subject_name(issuer) : name);
    add_extension(cert, issuer, NID_basic_constraints, isCa ? "critical,CA:TRUE" : "CA:FALSE");
    if (isCa) add_extension(cert, issuer, NID_key_usage, "critical,keyCertSign,cRLSign");
    if (!isCa) add_extension(cert, issuer, NID_ext_key_usage, "serverAuth");
    if (!altName.empty()) add_extension(cert, issuer, NID_subject_alt_name, altName);
    X509_sign(cert, issuerKey != nullptr ? issuerKey : key, EVP_sha256());
    return cert;
  }

  void write(const std::string& path, X509* cert, EVP_PKEY* key) const {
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
  EVP_PKEY* caKey_ = nullptr;
  X509* ca_ = nullptr;
  long serial_ = 0;
  int count_ = 0;
};
