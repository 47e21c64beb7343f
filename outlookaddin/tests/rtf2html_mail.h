// A rich-text mail of a given size, made deterministically: a font and colour
// table, then paragraphs with bold, italic, underline, colour, face and size
// changes, accented letters as hexadecimal escapes, a centred line, a list
// and now and then a one-row table, with line breaks as a mail client writes
// them.
#pragma once

#include <string>

namespace rtf2html_test {

inline std::string MakeRtfMail(size_t bytes) {
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
      "{\\f1\\froman\\fprq2\\fcharset0 Times New Roman;}{\\f2\\fmodern\\fcharset0 Courier New;}}\r\n"
      "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;\\red0\\green0\\blue255;}\r\n"
      "{\\*\\generator Riched20 10.0.19041;}\\viewkind4\\uc1\\pard\\f0\\fs20 Dear team,\\par\r\n";
  static const char* const kWords[] = {"meeting", "budget",   "quarter", "review",  "schedule", "office",
                                       "project", "customer", "report",  "numbers", "agenda",   "minutes"};
  for (int n = 0; rtf.size() < bytes; ++n) {
    const char* a = kWords[n % 12];
    const char* b = kWords[(n * 7 + 3) % 12];
    const std::string num = std::to_string(n);
    rtf += "\\pard\\f" + std::to_string(n % 3) + "\\fs" + std::to_string(18 + 2 * (n % 4)) + " Paragraph " +
           num + ": the \\b " + a + "\\b0  and the \\i " + b + "\\i0  for the caf\\'e9 in M\\'fcnchen, \\cf" +
           std::to_string(1 + n % 3) + " call 212-555-" + std::to_string(1000 + n % 9000) +
           "\\cf0  or \\ul write\\ulnone  to us at na\\'efve r\\'e9sum\\'e9s.\\par\r\n";
    if (n % 10 == 4) {
      rtf += "\\pard\\qc\\b Centred note " + num + "\\b0\\par\r\n";
    }
    if (n % 10 == 7) {
      rtf +=
          "\\pard{\\pntext\\f0\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}}\\fi-720\\li720 "
          "first point " +
          num + "\\par\r\n{\\pntext\\f0\\'b7\\tab}second point " + num + "\\par\r\n";
    }
    if (n % 25 == 12) {
      rtf += "\\pard\\trowd\\cellx2000\\cellx4000 Cell one " + num + "\\cell Cell two\\cell\\row\r\n";
    }
  }
  rtf += "\\pard Regards\\par\r\n}\r\n";
  return rtf;
}

}  // namespace rtf2html_test
