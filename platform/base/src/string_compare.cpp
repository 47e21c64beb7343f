#include "win32/string_compare.h"

#include <glib.h>

#include <cstdint>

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
constexpr char32_t kLastLatin = 0x17F;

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
  if (cp >= 0x100 && cp <= kLastLatin) base = kExtendedABase[cp - 0x100];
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

// The case of every letter with a simple case mapping (Unicode's, not the
// locale's) folded: through its upper-case form to that form's lower case,
// so that the letters whose upper case is shared fold together (σ and final
// ς, Σ; ſ with s; the Kelvin sign with k).
char32_t SimpleFold(char32_t cp) {
  if (cp < 0x80) return cp >= 'A' && cp <= 'Z' ? cp + 0x20 : cp;
  return static_cast<char32_t>(g_unichar_tolower(g_unichar_toupper(static_cast<gunichar>(cp))));
}

// For the sort key: the Latin letters above have their base letters and
// accents; past them, case is folded.
char32_t FoldCase(char32_t cp) { return cp <= kLastLatin || cp == 0xFFFD ? cp : SimpleFold(cp); }

// What one character adds to the key: one or two letters, and its accent (1
// for none).
struct KeyUnit {
  char32_t letter = 0;
  char32_t second = 0;  // the second letter of a letter of two, else 0
  char32_t accent = 1;
};

KeyUnit UnitOf(char32_t cp) {
  if (cp < 0x80) {
    // ASCII, the common case: a letter in lower case; a NUL (never in a C
    // string) as 1; anything else as itself.
    if (cp >= 'A' && cp <= 'Z') return {cp + 0x20, 0, 1};
    return {cp == 0 ? 1 : cp, 0, 1};
  }
  cp = FoldCase(cp);
  const char32_t lower = Lower(cp);
  if (const char* two = Expansion(cp)) {
    return {static_cast<char32_t>(two[0]), static_cast<char32_t>(two[1]), lower};
  }
  if (const char base = BaseLetter(cp)) return {static_cast<char32_t>(base), 0, lower < 0x80 ? 1 : lower};
  // Anything else stands for itself.
  return {cp, 0, 1};
}

// The character at text[at] and its key unit; `at` moves past it.
KeyUnit NextUnit(std::string_view text, std::size_t& at) {
  const Utf8Char c = DecodeUtf8Char(text, at);
  at += c.length;
  return UnitOf(c.cp);
}

// The key of a text read one character at a time, without building it: the
// letters first, then a 0 (below every letter, so that a text sorts before
// its longer forms), then the accents. Its characters compare as the bytes
// of their UTF-8 forms do.
class KeyReader {
 public:
  static constexpr std::uint32_t kEnd = 0xFFFFFFFF;

  explicit KeyReader(std::string_view text) : text_(text) {}

  // The next character of the key; kEnd past its last.
  std::uint32_t Next() {
    if (pending_ != 0) {
      const char32_t second = pending_;
      pending_ = 0;
      return second;
    }
    if (at_ >= text_.size()) {
      if (accents_) return kEnd;
      accents_ = true;
      at_ = 0;
      return 0;
    }
    const KeyUnit unit = NextUnit(text_, at_);
    if (accents_) return unit.accent;
    pending_ = unit.second;
    return unit.letter;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  bool accents_ = false;
  char32_t pending_ = 0;
};

}  // namespace

std::string SortKey(std::string_view text) {
  // One pass: the letters into the key, the accents aside (a buffer of the
  // thread's, reused) until the letters' end.
  thread_local std::string accents;
  accents.clear();
  std::string key;
  key.reserve(2 * text.size() + 1);
  for (std::size_t at = 0; at < text.size();) {
    const KeyUnit unit = NextUnit(text, at);
    AppendUtf8(key, unit.letter);
    if (unit.second != 0) AppendUtf8(key, unit.second);
    AppendUtf8(accents, unit.accent);
  }
  key += '\0';
  key += accents;
  return key;
}

int CompareText(std::string_view a, std::string_view b) {
  // The ASCII both texts begin with goes a byte at a time: there each
  // character is one letter of the key without an accent, so the first that
  // differs decides, and an equal start adds the same to both keys.
  std::size_t at = 0;
  for (; at < a.size() && at < b.size(); ++at) {
    const auto ca = static_cast<unsigned char>(a[at]);
    const auto cb = static_cast<unsigned char>(b[at]);
    if (ca >= 0x80 || cb >= 0x80) break;
    const std::uint32_t ua = UnitOf(ca).letter;
    const std::uint32_t ub = UnitOf(cb).letter;
    if (ua != ub) return ua < ub ? -1 : 1;
  }
  KeyReader x(a.substr(at));
  KeyReader y(b.substr(at));
  for (;;) {
    // The end is below every character: a key sorts before its longer forms.
    const std::uint32_t cx = x.Next();
    const std::uint32_t cy = y.Next();
    if (cx != cy) {
      if (cx == KeyReader::kEnd) return -1;
      if (cy == KeyReader::kEnd) return 1;
      return cx < cy ? -1 : 1;
    }
    if (cx == KeyReader::kEnd) return 0;
  }
}

namespace {

// Moves `i` and `j` over the start of `a` and `b` that is the same with
// case aside; they stop at the first characters that differ.
void MatchNoCase(std::string_view a, std::string_view b, std::size_t& i, std::size_t& j) {
  while (i < a.size() && j < b.size()) {
    const Utf8Char x = DecodeUtf8Char(a, i);
    const Utf8Char y = DecodeUtf8Char(b, j);
    if (x.ok != y.ok) return;
    if (x.ok ? SimpleFold(x.cp) != SimpleFold(y.cp) : a.substr(i, x.length) != b.substr(j, y.length)) return;
    i += x.length;
    j += y.length;
  }
}

}  // namespace

bool EqualNoCase(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  MatchNoCase(a, b, i, j);
  return i == a.size() && j == b.size();
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  std::size_t i = 0;
  std::size_t j = 0;
  MatchNoCase(text, prefix, i, j);
  return j == prefix.size();
}

}  // namespace kt::text

int lstrcmpiA(LPCSTR a, LPCSTR b) { return kt::text::CompareText(a ? a : "", b ? b : ""); }
