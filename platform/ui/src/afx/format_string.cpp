/*
 * Loads format strings from the string table and replaces %1 to %9 placeholders with entries from
 * an argument array.
 */
#include "afx/format_string.h"

#include "afx/win_app.h"
#include "win32/string_table.h"

BOOL AfxLoadString(UINT nIDS, std::string& rString) {
  // The string is cleared first, so it is empty when the id isn't found.
  rString.clear();
  return kt::ui::FindStringResource(AfxGetResourceHandle(), nIDS, &rString) ? TRUE : FALSE;
}

void AfxFormatStrings(std::string& rString, LPCSTR lpszFormat, const LPCSTR* rglpsz, int nString) {
  std::string out;
  for (const char* p = lpszFormat != nullptr ? lpszFormat : ""; *p != '\0'; ++p) {
    // Only %1 to %nString are replaced. With nString 2, "%1 of %3" gives the first argument
    // followed by " of %3". A null argument removes its placeholder.
    if (p[0] == '%' && p[1] >= '1' && p[1] <= '9' && p[1] - '0' <= nString) {
      const LPCSTR arg = rglpsz[p[1] - '1'];
      if (arg != nullptr) out += arg;
      ++p;
    } else {
      out += *p;
    }
  }
  rString = std::move(out);
}

void AfxFormatString1(std::string& rString, UINT nIDS, LPCSTR lpsz1) {
  std::string format;
  AfxLoadString(nIDS, format);
  AfxFormatStrings(rString, format.c_str(), &lpsz1, 1);
}

void AfxFormatString2(std::string& rString, UINT nIDS, LPCSTR lpsz1, LPCSTR lpsz2) {
  std::string format;
  AfxLoadString(nIDS, format);
  const LPCSTR args[] = {lpsz1, lpsz2};
  AfxFormatStrings(rString, format.c_str(), args, 2);
}
