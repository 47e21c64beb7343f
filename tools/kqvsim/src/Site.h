// The update site: the [site] paths of the configuration as routes of the
// HTTPS server. Files come from one folder and are read, and signed with the
// site's key, once at start: the signature of a file served at P is served
// at P + ".sig" (SHA-256, the raw output of `openssl dgst -sha256 -sign`).
#pragma once

#include <string>

#include "Config.h"
#include "HttpsServer.h"

namespace kqvsim {

// Adds the routes of `config.site` to `server`, the files named in it taken
// from `folder` (at most 16 MiB each) and signed with the PEM private key in
// `key_file`. False, with a reason, when a file or the key cannot be used.
bool add_site_routes(const Config& config, const std::string& folder, const std::string& key_file,
                     HttpsServer& server, std::string& error);

// The signature of `data` with the PEM private key in `key_file`; false, with
// a reason, when the key cannot be read or used.
bool sign_file_data(const std::string& key_file, const std::string& data, std::string& signature,
                    std::string& error);

}  // namespace kqvsim
