// One table of accented texts for every file the client and its companions
// store and read back: each as UTF-8 (what this system writes) and as
// Windows-1252 (what a program writing in the Western ANSI code page left
// there). A text Windows-1252 cannot hold has no such form.
#pragma once

#include <string>
#include <vector>

namespace kt_test {

struct AccentedText {
  std::string utf8;
  std::string cp1252;  // empty when the page has no bytes for it
};

inline const std::vector<AccentedText>& AccentedTexts() {
  static const std::vector<AccentedText> texts = {
      {"Jos\xC3\xA9 N\xC3\xBA\xC3\xB1\x65z", "Jos\xE9 N\xFA\xF1\x65z"},                  // José Núñez
      {"\xC3\x89mile Zola", "\xC9mile Zola"},                                            // Émile Zola
      {"Soci\xC3\xA9t\xC3\xA9 G\xC3\xA9n\xC3\xA9rale", "Soci\xE9t\xE9 G\xE9n\xE9rale"},  // Société Générale
      {"Caf\xC3\xA9 Demo", "Caf\xE9 Demo"},                                              // Café Demo
      {"Zo\xC3\xAB \xC3\x86r\xC3\xB8 \xC5\x92uvre \xE2\x82\xAC",
       "Zo\xEB \xC6r\xF8 \x8Cuvre \x80"},            // Zoë Ærø Œuvre €
      {"\xC3\x85ngstr\xC3\xB6m", "\xC5ngstr\xF6m"},  // Ångström
      {"\xE9\x99\x88\xE5\xA4\xA7\xE6\x96\x87", ""},  // three CJK letters
  };
  return texts;
}

}  // namespace kt_test
