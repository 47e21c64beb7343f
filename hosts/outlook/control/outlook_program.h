// The Outlook host program as a test's peer (link outlook_host_control):
// registered and started under the test's TESSAROVAL_ROOT, driven by its
// script (see hosts/outlook/src/Script.h), stopped by pid.
//
//   OutlookProgram outlook;
//   ASSERT_TRUE(outlook.Start());                 // --register, then serve on a store under the root
//   const std::string id = outlook.Command("add-contact FullName=\"Jo Smith\"");
//   outlook.Command("select " + id);
//   ... the client imports ...
//   EXPECT_NE(std::string::npos, outlook.Dump().find("Phone Call"));
//   EXPECT_EQ(0, outlook.Stop());                // SIGTERM
#pragma once

#include <string>
#include <vector>

#include "kt_host_program.h"

class OutlookProgram {
 public:
  static const char* Path() { return KT_OUTLOOK_HOST_PATH; }

  // Writes the host's class registrations (an installer's step) under the
  // current root; true when it succeeded.
  static bool Register() { return KtHostProgram::Run(Path(), {"--register"}) == 0; }

  // Registers and starts the host with `args`; true once it serves.
  bool Start(const std::vector<std::string>& args = {}) {
    return Register() && program_.Start(args, "ready");
  }

  // Runs one script command: its output lines (without the closing "ok"); on
  // an error *ok (when given) is false and the answer is the "error: ..." line.
  std::string Command(const std::string& line, bool* ok = nullptr) {
    program_.Send(line);
    std::string output;
    while (true) {
      std::string answer = program_.ReadLine();
      if (program_.timed_out() || answer.rfind("error: ", 0) == 0) {
        if (ok) *ok = false;
        return program_.timed_out() ? "error: no answer" : answer;
      }
      if (answer == "ok") break;
      output += (output.empty() ? "" : "\n") + answer;
    }
    if (ok) *ok = true;
    return output;
  }
  // The whole state as text, one record a line (each line ends in '\n').
  std::string Dump() { return Command("dump") + "\n"; }

  pid_t pid() const { return program_.pid(); }
  KtHostProgram& program() { return program_; }
  // SIGTERM; the exit status, or -1 when it had to be killed.
  int Stop() { return program_.Stop(); }
  void Kill() { program_.Kill(); }

 private:
  KtHostProgram program_{Path()};
};
