// The helper object in the browser program with the real band: the user has
// switched the band off; each new window shows it again while the helper
// object is registered, and leaves it hidden otherwise.
#include <gtest/gtest.h>

#include <sstream>

#include "host_process.h"
#include "kt_test_root.h"
#include "win32/registry.h"

namespace {

// The library holding the band, registered in SetUp, and the helper library, whose registration
// the steps below switch on and off.
const std::string kPlugin = KT_ZORAL_PLUGIN_PATH;
const std::string kHelper = KT_HELPER_PATH;
constexpr char kBand[] = "{CCB7F598-AC28-4238-93BC-51D30BFC8723}";
constexpr char kHelperClsid[] = "{B9444050-8A07-4701-89BE-0BAB73D548C3}";
constexpr char kHelpersKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The first dump line that starts (after its indent) with `start`.
std::string LineOf(const std::string& dump, const std::string& start) {
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);) {
    // Leading spaces are skipped so that nested dump lines match on their text alone; a line of
    // only spaces never matches.
    const size_t text = line.find_first_not_of(' ');
    if (text != std::string::npos && line.compare(text, start.size(), start) == 0) return line;
  }
  return {};
}

class HelperHostTest : public KtTestRoot {
 protected:
  void SetUp() override {
    KtTestRoot::SetUp();
    // Every test starts with the band's own library registered, so only the helper's registration
    // varies between windows.
    ASSERT_EQ(0, RunBrowserOnce({"--register", kPlugin}));
  }

  // Opens a new browser window and answers its dump.
  static std::string NewWindow() {
    // EXPECT rather than ASSERT, as a gtest ASSERT cannot return from a function that answers a
    // value; the dump is returned even when a check fails.
    HostProcess host;
    EXPECT_EQ("ready", host.Line());
    std::string dump = host.Dump();
    EXPECT_EQ(0, host.Finish());
    return dump;
  }
};

TEST_F(HelperHostTest, ANewWindowShowsTheSwitchedOffBandOnlyWhileTheHelperIsRegistered) {
  {
    // The user switches the band off; new windows remember it.
    HostProcess host;
    ASSERT_EQ("ready", host.Line());
    // Shown before the switch and hidden after it; later windows start from this remembered hidden
    // state, which only the helper can undo.
    EXPECT_TRUE(Has(LineOf(host.Dump(), "band "), " shown"));
    EXPECT_EQ(std::string("bar ") + kBand + " off", host.Ask(std::string("bar ") + kBand + " off"));
    EXPECT_TRUE(Has(LineOf(host.Dump(), "band "), " hidden"));
    // The host refuses to switch a class that is no band, and a bar command that lacks on or off.
    EXPECT_EQ("error cannot switch band " + std::string(kHelperClsid),
              host.Ask(std::string("bar ") + kHelperClsid + " on"));
    EXPECT_EQ("error bar needs a band and on or off", host.Ask(std::string("bar ") + kBand));
    EXPECT_EQ(0, host.Finish());
  }

  struct Step {
    const char* what;
    const char* registration;  // "--register" or "--unregister" of the helper first; null: none
    bool shown;
  };
  // Order matters: each window sees the registration left by the steps before it, so the third
  // step still has the helper registered without registering again.
  const Step steps[] = {
      {"no helper registered", nullptr, false},
      {"helper registered", "--register", true},
      {"helper registered, another window", nullptr, true},
      {"helper unregistered again", "--unregister", false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.registration) {
      ASSERT_EQ(0, RunBrowserOnce({step.registration, kHelper}));
    }
    const std::string dump = NewWindow();
    const std::string band = LineOf(dump, "band ");
    EXPECT_TRUE(Has(band, kBand)) << dump;
    EXPECT_TRUE(Has(band, step.shown ? " shown" : " hidden")) << dump;
    // The band's control is visible exactly when the band is shown, and the dump names the helper
    // only when one was loaded.
    EXPECT_EQ(step.shown, Has(LineOf(dump, "control ZoralToolbarCtrl"), " visible")) << dump;
    EXPECT_EQ(step.shown, Has(dump, std::string("helper ") + kHelperClsid)) << dump;
  }
}

TEST_F(HelperHostTest, AnEntryThatIsNoHelperIsReportedAndTheOthersStillLoad) {
  ASSERT_EQ(0, RunBrowserOnce({"--register", kHelper}));
  // Machine-wide keys are writable only between these two calls; the two stray entries are added
  // beside the helper registered just before.
  kt::registry::AllowMachineWrites(true);
  // One entry that is not a class id at all, and one that is well formed but names no registered
  // class.
  for (const char* entry : {"not a class", "{00000000-0000-0000-0000-0000000000CC}"}) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyEx(HKEY_LOCAL_MACHINE, (std::string(kHelpersKey) + "\\" + entry).c_str(), 0,
                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    RegCloseKey(key);
  }
  kt::registry::AllowMachineWrites(false);
  HostProcess host;
  std::string lines;
  // Lines before "ready" are the host's start-up reports; an empty line also stops the loop.
  for (std::string line = host.Line(); !line.empty() && line != "ready"; line = host.Line())
    lines += line + "\n";
  EXPECT_TRUE(Has(lines, "error not a class id: not a class\n")) << lines;
  EXPECT_TRUE(Has(lines, "error cannot create helper {00000000-0000-0000-0000-0000000000CC}")) << lines;
  const std::string dump = host.Dump();
  // The registered helper is still created despite the two bad entries beside it.
  EXPECT_TRUE(Has(dump, std::string("helper ") + kHelperClsid)) << dump;
  EXPECT_EQ(0, host.Finish());
}

}  // namespace
