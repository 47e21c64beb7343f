// The program tessaroval against the test rig's Jabber server and the service
// simulator: the desktop session ends (SIGTERM) while its conference runs,
// and the program ends the conference and logs out before it ends.
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>

#include "client/ModeratorInfo.h"
#include "client/SavedLogin.h"
#include "program_fixture.h"
#include "rig_env.h"

namespace {

using program_test::Copy;
using program_test::ProgramTest;
namespace fs = std::filesystem;

// The simulator's log from `from` on.
std::string SimulatorLog(std::size_t from = 0) {
  std::ifstream in(KT_KQVSIM_LOG);
  std::stringstream s;
  s << in.rdbuf();
  const std::string all = s.str();
  return from < all.size() ? all.substr(from) : std::string();
}

class ProgramE2eTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    std::string error;
    ASSERT_TRUE(ktrig::load(rig_, &error)) << error;
    account_ = rig_.account("program1");
    ASSERT_FALSE(account_.user.empty()) << "the simulator's account program1 is missing";
    setenv("TESSAROVAL_CA_FILE", rig_.ca_file.c_str(), 1);
    Put("SvrIp", rig_.domain);
    kt_test::PutRegistryDword(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, "DirectPort",
                              static_cast<DWORD>(rig_.tls_port));
    // The moderator is set up and the log-in is saved to happen by itself.
    const fs::path data = kt::client::DataFolder();
    fs::create_directories(data);
    std::ofstream(data / kt::client::kModeratorFile)
        << "NAME=Mo Derator\nCOMPANY=Example Inc\nWORK1=5550100000\nWORK1EXT=\nWORK2=\nWORK2EXT=\n"
        << "MOBILE=\nHOME=\nOTHER=\nOTHEREXT=\nDEF=1\n";
    kt::client::SavedLogin login;
    login.Set(account_.user, account_.password, 1);
  }
  void TearDown() override {
    unsetenv("TESSAROVAL_CA_FILE");
    ProgramTest::TearDown();
  }
  // Whether a line of the log holds both `first` and, after it, `then`.
  static bool LoggedLine(const std::string& first, const std::string& then) {
    std::istringstream lines(Log());
    for (std::string line; std::getline(lines, line);) {
      const std::size_t at = line.find(first);
      if (at != std::string::npos && line.find(then, at) != std::string::npos) return true;
    }
    return false;
  }
  // Waits (60 s at most: the network runs on real time) for such a line.
  static bool WaitForLine(Copy& copy, const std::string& first, const std::string& then) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (LoggedLine(first, then)) return true;
      if (!ReadSome(copy, std::chrono::milliseconds(20))) return LoggedLine(first, then);
    }
    return false;
  }

  ktrig::RigEnv rig_;
  ktrig::Account account_;
};

TEST_F(ProgramE2eTest, TheEndOfTheDesktopSessionEndsTheConferenceAndLogsOut) {
  const std::size_t sim_before = SimulatorLog().size();
  // A dial link starts the program: it logs in by itself and dials.
  Copy& copy = Start("qvc://5550100001/");
  ASSERT_TRUE(WaitForLine(copy, "LegID=1 | CallId=", ": CONNECTED")) << Log();

  kill(copy.pid, SIGTERM);
  EXPECT_EQ(0, WaitForEnd(copy));
  // The library's trace of the log-out goes to its log, not to standard output.
  EXPECT_EQ(std::string::npos, copy.output.find("logout")) << copy.output;
  const std::string log = Log();
  const std::size_t ending = log.find("The desktop session ends (signal " + std::to_string(SIGTERM) + ")");
  ASSERT_NE(std::string::npos, ending) << log;
  const std::string after = log.substr(ending);
  EXPECT_NE(std::string::npos, after.find("Dropping all parties before client shutdown..."));
  EXPECT_NE(std::string::npos, after.find("***Closing primary instance***"));

  // The service was told: the conference of this account ended.
  const std::string sim = SimulatorLog(sim_before);
  const std::string disconnect = "request from " + account_.user + "@";
  bool ended = false;
  for (std::size_t at = sim.find(disconnect); at != std::string::npos; at = sim.find(disconnect, at + 1)) {
    const std::size_t colon = sim.find(": ", at);
    if (colon != std::string::npos && sim.compare(colon + 2, 3, "12,") == 0) ended = true;
  }
  EXPECT_TRUE(ended) << sim;
}

}  // namespace
