// Runs the browser program for a test: its script goes in by a pipe, its
// lines come back by another; ended by its pid when the test is done.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "kt_host_program.h"

class HostProcess : public KtHostProgram {
 public:
  explicit HostProcess(std::vector<std::string> args = {}) : KtHostProgram(KT_BROWSER_PATH) {
    EXPECT_TRUE(Spawn(args));
  }

  // The next line printed; "" when none came within 30 s (or the program ended).
  std::string Line() { return ReadLine(std::chrono::seconds(30)); }
  // Sends a command and returns its answer line.
  std::string Ask(const std::string& line) {
    Send(line);
    return Line();
  }
  // Lines of a dump, up to its end.
  std::string Dump() {
    Send("dump");
    std::string all;
    for (std::string line = Line(); !line.empty() && line != "end dump"; line = Line()) all += line + "\n";
    return all;
  }
  // Ends the script (or, `by_signal`, sends SIGTERM) and waits for the
  // program; its exit status (-1: killed by a signal).
  int Finish(bool by_signal = false) {
    if (by_signal) return Stop();
    CloseInput();
    return Wait(std::chrono::seconds(30));
  }
};

// Runs the program once with `args` (as an installer runs regsvr32); its exit status.
inline int RunBrowserOnce(const std::vector<std::string>& args) {
  HostProcess once(args);
  return once.Finish();
}
