// Conversions between UTF-16 and the two narrow encodings the system
// uses: UTF-8 (also the ANSI code page) and Windows-1252 (code page 1252).
#pragma once

#include <string>
#include <string_view>

namespace kt::com::codec {

// Windows-1252 from UTF-16: a character without a byte becomes `fallback`
// (one per character; a surrogate pair is one character). Answers whether any did.
bool Encode1252(std::u16string_view in, char fallback, std::string& out);
std::u16string Decode1252(std::string_view in);

// UTF-8 from UTF-16: a lone surrogate becomes U+FFFD.
std::string EncodeUtf8(std::u16string_view in);
// UTF-16 from UTF-8: each ill-formed sequence (its maximal part) becomes
// U+FFFD; with `strict` the first one fails the whole (answers false).
bool DecodeUtf8(std::string_view in, bool strict, std::u16string& out);

}  // namespace kt::com::codec
