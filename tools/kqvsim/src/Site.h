// The update site: the [site] paths of the configuration as routes of the
// HTTPS server. Files come from one folder and are read once at start: the
// signature of a file served at P is served at P + ".sig" (SHA-256, the raw
// output of `openssl dgst -sha256 -sign`).
//
// The signatures are made beforehand by the key's owner (sign_site), so that
// the simulator, which runs as the rig's unprivileged user, never holds the
// key that clients trust: it can serve only what the owner signed.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "Config.h"
#include "HttpsServer.h"

namespace kqvsim {

// The signature of each path served signed, by path.
using SiteSignatures = std::map<std::string, std::string>;

// The signatures of the paths of `config.site` that have one (`file`, and
// `badsig` over other bytes), the files taken from `folder` and signed with
// the PEM private key in `key_file`. False, with a reason, when a file or the
// key cannot be used.
bool sign_site(const Config& config, const std::string& folder, const std::string& key_file,
               SiteSignatures& signatures, std::string& error);

// The signatures as text, one "<path> <hex>" line each, and back; false, with
// a reason, on a malformed text.
std::string format_signatures(const SiteSignatures& signatures);
bool parse_signatures(std::string_view text, SiteSignatures& signatures, std::string& error);

// Adds the routes of `config.site` to `server`, the files named in it taken
// from `folder` (at most 16 MiB each), each signed path's signature from
// `signatures`. False, with a reason, when a file cannot be read or a
// signature is missing.
bool add_site_routes(const Config& config, const std::string& folder, const SiteSignatures& signatures,
                     HttpsServer& server, std::string& error);

// The signature of `data` with the PEM private key in `key_file`; false, with
// a reason, when the key cannot be read or used.
bool sign_file_data(const std::string& key_file, const std::string& data, std::string& signature,
                    std::string& error);

}  // namespace kqvsim
