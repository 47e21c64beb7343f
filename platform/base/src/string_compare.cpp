#include "win32/string_compare.h"

#include "win32/utf8.h"

namespace kt::text {
namespace {

// The base letters of U+00C0 to U+00FF and of Latin Extended-A (U+0100 to
// U+017F); '*' marks a letter of two (Æ, Þ, ß, Ĳ, Œ), '-' a sign that is no
// letter (×, ÷).
constexpr char kLatin1Base[] = "aaaaaa*ceeeeiiiidnooooo-ouuuuy**aaaaaa*ceeeeiiiidnooooo-ouuuuy*y";
constexpr char kExtendedABase[] =
    "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiii**jjkkkllllllllllnnnnnnnnnoooooo**rrrrrrssssssss"
    "ttttttuuuuuuuuuuuuwwyyyzzzzzzs";
static_assert(sizeof kLatin1Base - 1 == 64 && sizeof kExtendedABase - 1 == 128);

// The letters of two.
const char* Expansion(char32_t cp) {
  switch (cp) {
    case 0xC6:
    case 0xE6:
      return "ae";
    case 0xDE:
    case 0xFE:
      return "th";
    case 0xDF:
      return "ss";
    case 0x132:
    case 0x133:
      return "ij";
    case 0x152:
    case 0x153:
      return "oe";
    default:
      return nullptr;
  }
}

// The base letter of `cp` (lower case), 0 when it has none.
char BaseLetter(char32_t cp) {
  if (cp >= 'A' && cp <= 'Z') return static_cast<char>(cp - 'A' + 'a');
  if (cp >= 'a' && cp <= 'z') return static_cast<char>(cp);
  char base = 0;
  if (cp >= 0xC0 && cp <= 0xFF) base = kLatin1Base[cp - 0xC0];
  if (cp >= 0x100 && cp <= 0x17F) base = kExtendedABase[cp - 0x100];
  return base == '-' ? 0 : base;
}

// The lower-case form of a Latin letter, for the accents' order.
char32_t Lower(char32_t cp) {
  if (cp >= 'A' && cp <= 'Z') return cp + 0x20;
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;
  if (cp == 0x178) return 0xFF;
  if ((cp >= 0x100 && cp <= 0x137) || (cp >= 0x14A && cp <= 0x177)) return cp | 1;
  if (((cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E)) && (cp & 1)) return cp + 1;
  return cp;
}

}  // namespace

std::string SortKey(std::string_view text) {
  // The letters first, then a 0 byte (below every letter, so that a text
  // sorts before its longer forms), then the accents: 1 for a letter without
  // one, else the letter's lower-case form.
  std::string primary;
  std::string accents;
  primary.reserve(text.size() + 1);
  accents.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Char c = DecodeUtf8Char(text, at);
    at += c.length;
    const char32_t lower = Lower(c.cp);
    if (const char* two = Expansion(c.cp)) {
      primary += two;
      AppendUtf8(accents, lower);
      continue;
    }
    if (const char base = BaseLetter(c.cp)) {
      primary += base;
      if (lower < 0x80) {
        accents += '\x01';
      } else {
        AppendUtf8(accents, lower);
      }
      continue;
    }
    // Anything else stands for itself; a NUL (never in a C string) as 1.
    AppendUtf8(primary, c.cp == 0 ? 1 : c.cp);
    accents += '\x01';
  }
  primary += '\0';
  return primary + accents;
}

}  // namespace kt::text

int lstrcmpiA(LPCSTR a, LPCSTR b) {
  const int c = kt::text::SortKey(a ? a : "").compare(kt::text::SortKey(b ? b : ""));
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}
