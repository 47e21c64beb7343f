/*
 * Signs the site's files with a PEM private key through OpenSSL and serves the configured [site]
 * paths as GET routes on the HTTPS server. Signatures go from path to raw bytes and can be written
 * as a hex text and read back, so one run (sign_site, format_signatures) can make them and a later
 * run (parse_signatures, add_site_routes) can serve them. Both ends read files through read_file,
 * so a file over the size cap fails in either. A signed path finds its signature by the served
 * path string. Routes are gathered in a local map and handed to the server only once every entry
 * has succeeded, so a failure adds no route at all.
 */
#include "Site.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>

namespace kqvsim {
namespace {

constexpr size_t kMaxFileBytes = 16u << 20;

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Reads in 64 KiB chunks. The loop condition also takes the last short chunk, where read() fails
// but gcount() is still above zero. The size check after each append means a file of 16 MiB plus
// one byte is refused, with at most one chunk held past the cap.
bool read_file(const std::string& path, std::string& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  out.clear();
  char buf[65536];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    out.append(buf, size_t(in.gcount()));
    if (out.size() > kMaxFileBytes) {
      error = path + ": larger than 16 MiB";
      return false;
    }
  }
  // End of file sets failbit but not badbit, so only a real read error reaches this branch.
  if (in.bad()) {
    error = path + ": read error";
    return false;
  }
  return true;
}

// Accepts only lowercase digits, the form format_signatures writes, so uppercase hex makes
// parse_signatures fail.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The reply shares the body pointer, so every request for a path refers to the one buffer read at
// start.
HttpReply file_reply(std::shared_ptr<const std::string> body, HttpReply::Delivery delivery) {
  HttpReply r;
  r.body = std::move(body);
  r.delivery = delivery;
  return r;
}

}  // namespace

// The key file is opened and parsed again on every call, so sign_site reads it once for each
// signed path.
bool sign_file_data(const std::string& key_file, const std::string& data, std::string& signature,
                    std::string& error) {
  std::unique_ptr<EVP_PKEY, PkeyFree> key;
  if (std::FILE* f = std::fopen(key_file.c_str(), "r")) {
    key.reset(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
    std::fclose(f);
  }
  if (!key) {
    error = key_file + ": not a readable PEM private key";
    return false;
  }
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  size_t size = 0;
  // The first EVP_DigestSign call, with a null buffer, only asks for the largest signature size.
  // The second call writes the signature, and the resize then trims it to the length actually
  // written.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &size, reinterpret_cast<const unsigned char*>(data.data()),
                     data.size()) != 1) {
    error = key_file + ": cannot sign with this key";
    return false;
  }
  signature.assign(size, '\0');
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                     reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1) {
    error = key_file + ": signing failed";
    return false;
  }
  signature.resize(size);
  return true;
}

bool sign_site(const Config& config, const std::string& folder, const std::string& key_file,
               SiteSignatures& signatures, std::string& error) {
  // On failure the map keeps the signatures made before the failing path.
  signatures.clear();
  for (const SitePath& p : config.site) {
    // Status and redirect paths serve no file. NoSignature serves a file but never gets a .sig, so
    // none of these is signed.
    if (p.kind == SiteKind::Status || p.kind == SiteKind::Redirect || p.kind == SiteKind::NoSignature)
      continue;
    std::string data, signature;
    if (!read_file(folder + "/" + p.target, data, error)) return false;
    // A bad signature is a good one of other bytes.
    if (p.kind == SiteKind::BadSignature) data += "tampered";
    if (!sign_file_data(key_file, data, signature, error)) return false;
    // Keyed by the served path, not the file name, so two paths serving one file each get their
    // own entry.
    signatures[p.path] = std::move(signature);
  }
  return true;
}

std::string format_signatures(const SiteSignatures& signatures) {
  // Each byte becomes two lowercase digits, for example 0xA7 becomes "a7". Lines come out in path
  // order because the map is sorted.
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (const auto& [path, signature] : signatures) {
    out += path;
    out += ' ';
    for (const unsigned char c : signature) {
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
    out += '\n';
  }
  return out;
}

bool parse_signatures(std::string_view text, SiteSignatures& signatures, std::string& error) {
  signatures.clear();
  int line_no = 0;
  // A last line without a newline is still read, and a trailing newline ends the loop without an
  // empty line. An empty line in the middle has no space and so fails.
  while (!text.empty()) {
    ++line_no;
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const size_t space = line.find(' ');
    const std::string_view hex =
        space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    std::string signature;
    // Decoding stops at the first bad pair. For "abzz" it yields one byte, and the length test
    // below then sees 2 != 4 and refuses the line.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
      const int hi = hex_value(hex[i]), lo = hex_value(hex[i + 1]);
      if (hi < 0 || lo < 0) break;
      signature += static_cast<char>(hi * 16 + lo);
    }
    // Refuses an empty path, a missing or odd-length hex, a bad digit, and a repeated path. The
    // line is split at the first space, so a path can hold no space.
    if (space == 0 || hex.empty() || hex.size() % 2 != 0 || signature.size() * 2 != hex.size() ||
        !signatures.emplace(std::string(line.substr(0, space)), std::move(signature)).second) {
      error = "signatures, line " + std::to_string(line_no) + ": not \"<path> <hex>\" once per path";
      return false;
    }
  }
  return true;
}

bool add_site_routes(const Config& config, const std::string& folder, const SiteSignatures& signatures,
                     HttpsServer& server, std::string& error) {
  std::map<std::string, HttpHandler> routes;
  // Refuses a path served twice, including a configured path that equals another path plus ".sig".
  auto add = [&routes, &error](const std::string& path, HttpHandler handler) {
    if (!routes.emplace(path, std::move(handler)).second) {
      error = "[site] serves " + path + " twice";
      return false;
    }
    return true;
  };
  std::map<std::string, std::shared_ptr<const std::string>> files;  // by name, each read once
  for (const SitePath& p : config.site) {
    if (p.kind == SiteKind::Status) {
      if (!add(p.path, [code = p.code](const HttpRequest&) {
            HttpReply r;
            r.status = code;
            return r;
          }))
        return false;
      continue;
    }
    if (p.kind == SiteKind::Redirect) {
      if (!add(p.path, [target = p.target](const HttpRequest&) {
            HttpReply r;
            r.status = 302;
            r.location = target;
            return r;
          }))
        return false;
      continue;
    }
    // The lookup creates an empty entry on first use, so each target file is read at most once.
    std::shared_ptr<const std::string>& body = files[p.target];
    if (!body) {
      std::string data;
      if (!read_file(folder + "/" + p.target, data, error)) return false;
      body = std::make_shared<const std::string>(std::move(data));
    }
    // Only Cut and Stall change how the body is sent. Every other file kind is sent whole.
    const HttpReply::Delivery delivery = p.kind == SiteKind::Cut     ? HttpReply::Delivery::Cut
                                         : p.kind == SiteKind::Stall ? HttpReply::Delivery::Stall
                                                                     : HttpReply::Delivery::Whole;
    if (!add(p.path, [body, delivery](const HttpRequest&) { return file_reply(body, delivery); }))
      return false;
    if (p.kind == SiteKind::NoSignature) continue;
    const auto signature = signatures.find(p.path);
    // A signed path with no entry in the table means the table was made for a different [site].
    if (signature == signatures.end()) {
      error = "[site] " + p.path + ": no signature was made for it";
      return false;
    }
    auto sig = std::make_shared<const std::string>(signature->second);
    if (!add(p.path + ".sig",
             [sig](const HttpRequest&) { return file_reply(sig, HttpReply::Delivery::Whole); }))
      return false;
  }
  // Reached only after every entry was accepted.
  for (auto& [path, handler] : routes) server.route("GET", path, std::move(handler));
  return true;
}

}  // namespace kqvsim
