// The add-in's connection in the Outlook host program: the monitor started
// when Outlook runs without a window, and the user unloading the add-in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "com/classes.h"
#include "installed_addin.h"
#include "kt_registry_values.h"
#include "kt_test_root.h"
#include "outlook_program.h"
#include "qvshared/QvSettings.h"
#include "started_program.h"
#include "win32/registry.h"

namespace {

namespace fs = std::filesystem;

// Runs the add-in installed in the Outlook host program, as a separate process, and inspects that
// program's bars, log and dump.
class ConnectionProgramTest : public addin_test::InstalledAddinTest {
 protected:
  // Bars(window) counts the add-in's bars on an explorer window, and any count above zero is taken
  // as having the bar.
  bool HasBar(int window) { return Bars(window) > 0; }
};

TEST_F(ConnectionProgramTest, WithoutAWindowTheMonitorGetsOutlooksProcessAndThread) {
  addin_test::PlaceRecorder(install_ / "Sentiwatch.exe");
  // "--automation" starts Outlook without a window, which is the case in which the connection
  // starts the monitor.
  ASSERT_TRUE(outlook_.Start({"--automation"}));
  const auto started = addin_test::WaitForStart(install_ / "Sentiwatch.exe");
  ASSERT_TRUE(started);
  EXPECT_EQ(install_.string() + "\\Sentiwatch.exe", started->program);
  std::smatch ids;
  ASSERT_TRUE(std::regex_match(started->arguments, ids,
                               std::regex("/n Tessaroval\\.Application /p (\\d+) /t (\\d+)")))
      << started->arguments;
  // The monitor gets the Outlook program's process id, not the test's, because the host runs in a
  // process of its own.
  EXPECT_NE(std::to_string(getpid()), ids[1].str());
  // The log has the start line exactly once, with the same arguments the recorder saw.
  EXPECT_EQ(1, Logged("\\Sentiwatch.exe " + started->arguments));

  // A window opened later in this connection gets no bar.
  Command("explorer new Inbox");
  // In a windowless connection no window events are hooked, so a later explorer gets no bar.
  EXPECT_FALSE(HasBar(1));
  EXPECT_EQ(0, outlook_.Stop());
}

TEST_F(ConnectionProgramTest, UnloadingDeletesTheActiveExplorersBarAndStopsTheEvents) {
  ASSERT_TRUE(outlook_.Start());  // with one explorer
  Command("explorer new Inbox");
  Command("explorer new Contacts");
  // Window 2 becomes active, so it is the one whose bar the unload deletes.
  Command("explorer activate 2");
  for (int window : {1, 2, 3}) ASSERT_TRUE(HasBar(window)) << window;
  Command("unload Tessaroval.Application");
  EXPECT_FALSE(HasBar(2));
  EXPECT_TRUE(HasBar(1)) << "bars of other windows stay";
  EXPECT_TRUE(HasBar(3));
  EXPECT_EQ(1, Logged("Called objCB.Delete"));
  // The bar is deleted once and the mutex is closed once.
  EXPECT_EQ(1, Logged("mlngMutex closed"));
  EXPECT_NE(std::string::npos, outlook_.Dump().find("addin Tessaroval.Application disconnected"));
  Command("explorer new Inbox");
  // After the unload the events are no longer hooked, so a new explorer gets no bar.
  EXPECT_FALSE(HasBar(4));
  EXPECT_EQ(0, outlook_.Stop());
}

}  // namespace
