// The client's command line, as any program (the shell, a companion) may
// start it: the platform splits and quotes it, and the client parses it in
// either role. Checks that quoting gives back the arguments it split, that a
// request's fields end inside them, and that whatever the line holds, each
// log call writes one line of printable text.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "client/CommandLine.h"
#include "client/LogMessage.h"
#include "win32/process.h"

namespace {

// A private TESSAROVAL_ROOT for the log, removed when the run ends (kept
// alive until then: the exit handler outlives every static object).
const std::filesystem::path& Root() {
  static const auto* root = [] {
    char folder[] = "/tmp/ktfuzz.XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    setenv("TESSAROVAL_ROOT", folder, 1);
    std::atexit([] {
      std::error_code ignored;  // a folder in /tmp; nothing else to do
      std::filesystem::remove_all(Root(), ignored);
    });
    return new std::filesystem::path(folder);
  }();
  return *root;
}

template <std::size_t N>
bool Ended(const char (&field)[N]) {
  return std::memchr(field, '\0', N) != nullptr;
}

void CheckRequest(const kt::client::PendingRequest& r) {
  switch (r.kind) {
    case kt::client::kNoRequest:
    case kt::client::kDialContact:
    case kt::client::kAddContact:
    case kt::client::kActSelection:
    case kt::client::kViewRecordings:
    case kt::client::kDialNumber:
      break;
    default:
      std::abort();
  }
  if (!Ended(r.number) || !Ended(r.eid) || !Ended(r.sid)) std::abort();
}

// The log of one parse: at most two lines ("... request: <token>" and the
// refusal), each a stamp and text without a control character but tabs.
void CheckLog(const std::filesystem::path& log) {
  std::ifstream in(log, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  std::size_t lines = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++lines;
    } else if (c < 0x20 && c != '\t') {
      std::abort();
    }
  }
  if (lines > 2 || (!text.empty() && text.back() != '\n')) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);

  const std::vector<std::string> args = kt::process::SplitArguments(line);
  std::string joined;
  for (const std::string& arg : args) {
    if (!joined.empty()) joined += ' ';
    joined += kt::process::QuoteArgument(arg);
  }
  if (kt::process::SplitArguments(joined) != args) std::abort();

  const std::filesystem::path log = Root() / "appdata" / "Tessaroval" / "KQV.LOG";
  for (auto role : {kt::client::CommandLineRole::kPrimary, kt::client::CommandLineRole::kSecondary}) {
    std::filesystem::remove(log);
    kt::client::PendingRequest request;
    kt::client::ParseCommandLine(line, role, request);
    CheckRequest(request);
    CheckLog(log);
  }
  return 0;
}
