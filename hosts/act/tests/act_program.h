// Starts the act program as a test's peer, talks to its script through
// pipes, and stops it by pid. Every wait is bounded.
//
//   ActProgram act;
//   ASSERT_TRUE(act.Start({"--store", path}));
//   const std::string id = act.Command("contact 26=Ann 35=2125550100");
//   ... act.Dump() ...
//   act.Stop();   // SIGTERM, and SIGKILL when it does not end in time
#pragma once

#include <string>
#include <vector>

#include "kt_host_program.h"

class ActProgram : public KtHostProgram {
 public:
  ActProgram() : KtHostProgram(KT_ACT_PATH) {}

  // Runs act with `args` (and `root` as its TESSAROVAL_ROOT when given); true
  // once it printed "ready".
  bool Start(const std::vector<std::string>& args, const std::string& root = {}) {
    if (!root.empty()) SetEnvironment("TESSAROVAL_ROOT", root);
    return KtHostProgram::Start(args, "ready");
  }

  // One script command and its one-line answer ("" when none came in time).
  std::string Command(const std::string& line) {
    Send(line);
    return ReadLine();
  }
  // The next line it prints ("" when none came in time).
  std::string Answer() { return ReadLine(); }
  // The host's dump, without its closing "end" line.
  std::string Dump() {
    Send("dump");
    std::string text;
    for (std::string line = ReadLine(); line != "end" && !timed_out(); line = ReadLine()) text += line + "\n";
    return text;
  }
};
