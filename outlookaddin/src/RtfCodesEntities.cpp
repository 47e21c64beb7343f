// What a hexadecimal escape ("\'e9") becomes: the HTML 4 entity of the
// ISO 8859-1 character for the codes a1 to ff, a few Windows-1252 signs, and
// nothing for the rest. Codes are matched as written, in lower case.
#include "RtfCodes.h"

namespace rtf2html {
namespace {

// Entities for a1 to ff, in code order. "ae" (the registered sign) gives
// nothing, as the converter has always done.
constexpr std::string_view kLatin1[] = {
    "&iexcl;",  "&cent;",   "&pound;",  "&curren;", "&yen;",    "&brvbar;", "&sect;",   "&uml;",
    "&copy;",   "&ordf;",   "&laquo;",  "&not;",    "&shy;",    "",         "&macr;",   "&deg;",
    "&plusmn;", "&sup2;",   "&sup3;",   "&acute;",  "&micro;",  "&para;",   "&middot;", "&cedil;",
    "&sup1;",   "&ordm;",   "&raquo;",  "&frac14;", "&frac12;", "&frac34;", "&iquest;", "&Agrave;",
    "&Aacute;", "&Acirc;",  "&Atilde;", "&Auml;",   "&Aring;",  "&AElig;",  "&Ccedil;", "&Egrave;",
    "&Eacute;", "&Ecirc;",  "&Euml;",   "&Igrave;", "&Iacute;", "&Icirc;",  "&Iuml;",   "&ETH;",
    "&Ntilde;", "&Ograve;", "&Oacute;", "&Ocirc;",  "&Otilde;", "&Ouml;",   "&times;",  "&Oslash;",
    "&Ugrave;", "&Uacute;", "&Ucirc;",  "&Uuml;",   "&Yacute;", "&THORN;",  "&szlig;",  "&agrave;",
    "&aacute;", "&acirc;",  "&atilde;", "&auml;",   "&aring;",  "&aelig;",  "&ccedil;", "&egrave;",
    "&eacute;", "&ecirc;",  "&euml;",   "&igrave;", "&iacute;", "&icirc;",  "&iuml;",   "&eth;",
    "&ntilde;", "&ograve;", "&oacute;", "&ocirc;",  "&otilde;", "&ouml;",   "&divide;", "&oslash;",
    "&ugrave;", "&uacute;", "&ucirc;",  "&uuml;",   "&yacute;", "&thorn;",  "&yuml;",
};
static_assert(std::size(kLatin1) == 0xff - 0xa1 + 1);

int LowerHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string_view EntityFor(std::string_view code) {
  if (code.size() != 2) return {};
  const int high = LowerHexDigit(code[0]);
  const int low = LowerHexDigit(code[1]);
  if (high < 0 || low < 0) return {};
  const int value = high * 16 + low;
  if (value >= 0xa1) return kLatin1[value - 0xa1];
  switch (value) {
    case 0x00:
      return "&nbsp;";
    case 0x99:
      // The trade-mark sign, as a superscript "TM".
      return "<rtf>:\\super TM\\nosupersub";
    case 0x85:
      return "...";
    case 0x9a:
      return "\xC5\xA1";  // small s with caron (Windows-1252 0x9a), in UTF-8
    case 0x9e:
      return "\xC5\xBE";  // small z with caron (Windows-1252 0x9e), in UTF-8
    default:
      return {};
  }
}

}  // namespace rtf2html
