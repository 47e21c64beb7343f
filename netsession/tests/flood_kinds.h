// What the hostile server tests send and read: each kind of stanza the
// library drops, refuses or reports, and the text of a log folder.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "XmlParse.h"
#include "session_fixture.h"

// The text of every log file in `dir`, the oldest part first.
inline std::string folder_log_text(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    return fs::last_write_time(a) < fs::last_write_time(b);
  });
  std::string text;
  for (const fs::path& file : files) {
    std::ifstream in(file);
    text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return text;
}

// Each kind of stanza that the library drops, refuses or reports.
struct FloodKind {
  const char* name;
  std::string stanza;
  bool logsOut = false;  // the library logs out at the first one
};
inline std::vector<FloodKind> flood_kinds() {
  const std::string evil = "evil@localhost/r";
  const std::string version = fixture::answer("62,1.2.3,2.0,3.0,4.0,0");
  return {
      {"errors from another sender", "<iq type='error' id='7' from='" + evil + "'><error code='500'/></iq>"},
      {"errors from the server", "<iq type='error' id='7'><error code='500'/></iq>"},
      {"log-in answers from another sender", "<iq type='result' id='j_auth_2' from='" + evil + "'/>"},
      {"log-in refusals from the server", fixture::auth_result(false), true},
      {"answers from another sender", fixture::answer("62,a,b,c,d,1", evil)},
      {"version answers", version},
      {"call states of no leg", fixture::answer("17,5,99,3")},
      {"unknown answers", fixture::answer("99")},
      {"answers over their bound", fixture::answer(std::string(XmlParse::kMaxAnswer + 1, '7'))},
      {"presence, roster and messages", "<presence from='" + evil +
                                            "'/><iq type='set' id='r1'><query xmlns='jabber:iq:roster'>"
                                            "<item jid='a@localhost'/></query></iq><message from='" +
                                            evil + "'><body>hi</body></message>"},
  };
}
