// Comparing texts (UTF-8) as a person reads them: the case-insensitive
// compare of the user's collation, made deterministic for the Latin letters
// the system's names use. A letter sorts with its base letter ("Émile" with
// the E's, "ß" as "ss", "Æ" as "ae"), case and accents aside; texts equal
// that way are ordered unaccented first, then by their accents; texts that
// differ only in case are equal. Characters past Latin Extended-A sort after
// the Latin letters, by code point, with case folded for every letter that
// has a simple case mapping ("Дима" and "дима" are equal). None of it
// depends on the locale.
#pragma once

#include <string>
#include <string_view>

#include "win32/wintypes.h"

namespace kt::text {

// The key of `text` whose byte order is the order above: two keys compare
// (std::string::compare) as lstrcmpi compares their texts. Made once for a
// sort of many rows.
std::string SortKey(std::string_view text);

// Negative, zero or positive as `a` sorts before, with or after `b` (as
// their keys compare), without making either key: for a search that
// compares one text with a few others.
int CompareText(std::string_view a, std::string_view b);

// Whether `a` and `b` are the same text with case aside, for every letter
// with a simple case mapping as above ("ДИМА" is "дима"); accents count.
// Bytes that form no UTF-8 character match only themselves.
bool EqualNoCase(std::string_view a, std::string_view b);
// Whether `text` begins with `prefix`, case aside as EqualNoCase.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

}  // namespace kt::text

// Negative, zero or positive as `a` sorts before, with or after `b`; a null
// text sorts as an empty one.
int lstrcmpiA(LPCSTR a, LPCSTR b);
inline int lstrcmpi(LPCSTR a, LPCSTR b) { return lstrcmpiA(a, b); }
