// The system's handler of "qvc:" dial links: the install step registers the
// client for x-scheme-handler/qvc in the user's XDG folders, and opening a
// link starts the client (here the recording stand-in) with the link as its
// only argument. Opened both through xdg-open and through gio.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kt_test_root.h"
#include "started_program.h"

namespace {

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class DialLinkHandlerTest : public KtTestRoot {
 protected:
  void SetUp() override {
    KtTestRoot::SetUp();
    data_ = root_ / "data";
    config_ = root_ / "config";
    std::filesystem::create_directories(root_ / "bin dir");
    client_ = root_ / "bin dir" / "tessaroval";
    addin_test::PlaceRecorder(client_);
  }

  // Runs a shell command line with the test's XDG folders and no desktop
  // session: xdg-open then uses its generic way, which looks only at
  // DISPLAY being set (nothing connects to it) before it reads the
  // x-scheme-handler default. A missing handler must not fall back to a
  // browser, so BROWSER names one that always fails.
  int Run(const std::string& command) {
    const std::string line =
        "env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID"
        " -u XDG_DATA_DIRS XDG_DATA_HOME=" +
        Quoted(data_.string()) + " XDG_CONFIG_HOME=" + Quoted(config_.string()) +
        " DISPLAY=:0 BROWSER=/bin/false " + command + " >" + Quoted((root_ / "out.txt").string()) + " 2>&1";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int Install(const std::string& arguments) {
    return Run("bash " + Quoted(KT_URL_HANDLER_SCRIPT) + " " + arguments);
  }

  std::filesystem::path Entry() const { return data_ / "applications" / "tessaroval-qvc.desktop"; }

  std::filesystem::path data_, config_, client_;
};

TEST_F(DialLinkHandlerTest, OpenedLinkStartsTheClientWithTheLink) {
  ASSERT_EQ(0,
            Install(Quoted(client_.string()) + " " + Quoted("TESSAROVAL_ROOT=/a root/with \"quotes\" $HOME")))
      << ReadFile(root_ / "out.txt");
  const std::string entry = ReadFile(Entry());
  EXPECT_NE(std::string::npos, entry.find("MimeType=x-scheme-handler/qvc;\n"));
  EXPECT_NE(std::string::npos,
            entry.find("Exec=env \"TESSAROVAL_ROOT=/a root/with \\\\\"quotes\\\\\" \\\\$HOME\" \"" +
                       client_.string() + "\" %u\n"))
      << entry;
  EXPECT_NE(std::string::npos,
            ReadFile(config_ / "mimeapps.list").find("x-scheme-handler/qvc=tessaroval-qvc.desktop"));

  // gio reads the entry as the desktop entry rules say, quotes and all.
  ASSERT_EQ(0, Run("gio open qvc://2125551234/")) << ReadFile(root_ / "out.txt");
  std::optional<addin_test::StartRecord> started = addin_test::WaitForStart(client_);
  ASSERT_TRUE(started);
  EXPECT_EQ(client_.string(), started->program);
  EXPECT_EQ("qvc://2125551234/", started->arguments);
}

TEST_F(DialLinkHandlerTest, XdgOpenStartsTheClient) {
  // xdg-open's generic way splits the Exec line at blanks: a plain path here.
  std::filesystem::path plain = root_ / "bin" / "tessaroval";
  std::filesystem::create_directories(plain.parent_path());
  addin_test::PlaceRecorder(plain);
  ASSERT_EQ(0, Install(Quoted(plain.string()) + " TESSAROVAL_ROOT=" + Quoted(root_.string())))
      << ReadFile(root_ / "out.txt");
  ASSERT_EQ(0, Run("xdg-mime query default x-scheme-handler/qvc"));
  EXPECT_EQ("tessaroval-qvc.desktop\n", ReadFile(root_ / "out.txt"));
  ASSERT_EQ(0, Run("xdg-open qvc://2125551234")) << ReadFile(root_ / "out.txt");
  std::optional<addin_test::StartRecord> started = addin_test::WaitForStart(plain);
  ASSERT_TRUE(started);
  EXPECT_EQ(plain.string(), started->program);
  EXPECT_EQ("qvc://2125551234", started->arguments);
}

TEST_F(DialLinkHandlerTest, RemovedHandlerStartsNothing) {
  ASSERT_EQ(0, Install(Quoted(client_.string()))) << ReadFile(root_ / "out.txt");
  EXPECT_EQ(std::string::npos, ReadFile(Entry()).find("env"));  // no variables: no env
  // Another default in the list stays.
  { std::ofstream(config_ / "mimeapps.list", std::ios::app) << "text/html=viewer.desktop\n"; }
  ASSERT_EQ(0, Install("--remove")) << ReadFile(root_ / "out.txt");
  EXPECT_FALSE(std::filesystem::exists(Entry()));
  const std::string list = ReadFile(config_ / "mimeapps.list");
  EXPECT_EQ(std::string::npos, list.find("qvc")) << list;
  EXPECT_NE(std::string::npos, list.find("text/html=viewer.desktop")) << list;
  EXPECT_NE(0, Run("xdg-open qvc://2125551234"));
  EXPECT_FALSE(std::filesystem::exists(client_.string() + ".args"));
}

TEST_F(DialLinkHandlerTest, SavedFilesComeBackAsTheyWereUnlessChangedMeanwhile) {
  namespace fs = std::filesystem;
  const std::string list =
      "[Default Applications]\nx-scheme-handler/qvc=other.desktop\n\ntext/html=viewer.desktop\n";
  const std::string saved = Quoted((root_ / "saved").string());
  for (const bool changed : {false, true}) {
    fs::remove_all(data_);
    fs::remove_all(config_);
    fs::create_directories(config_);
    { std::ofstream(config_ / "mimeapps.list") << list; }
    fs::permissions(config_ / "mimeapps.list", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(0, Install("--saved " + saved + " " + Quoted(client_.string()))) << ReadFile(root_ / "out.txt");
    ASSERT_TRUE(fs::exists(Entry()));
    ASSERT_NE(std::string::npos, ReadFile(config_ / "mimeapps.list").find("qvc=tessaroval-qvc.desktop"));
    if (changed) std::ofstream(config_ / "mimeapps.list", std::ios::app) << "text/plain=editor.desktop\n";
    ASSERT_EQ(0, Install("--remove --saved " + saved)) << ReadFile(root_ / "out.txt");
    const std::string after = ReadFile(config_ / "mimeapps.list");
    if (changed) {
      // Someone else's change stays; only the handler's default goes.
      EXPECT_EQ(std::string::npos, after.find("tessaroval")) << after;
      EXPECT_NE(std::string::npos, after.find("text/plain=editor.desktop")) << after;
    } else {
      // Byte for byte, mode too; the cache and the folders the install made are gone.
      EXPECT_EQ(list, after);
      EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write,
                fs::status(config_ / "mimeapps.list").permissions());
      EXPECT_FALSE(fs::exists(data_)) << "the install's folders were left";
    }
    EXPECT_FALSE(fs::exists(Entry()));
    EXPECT_FALSE(fs::exists(root_ / "saved"));
  }
}

TEST_F(DialLinkHandlerTest, BadArgumentsInstallNothing) {
  EXPECT_NE(0, Install(""));
  EXPECT_NE(0, Install(Quoted((root_ / "missing").string())));
  EXPECT_NE(0, Install(Quoted(client_.string()) + " 'not a setting'"));
  EXPECT_FALSE(std::filesystem::exists(Entry()));
  EXPECT_FALSE(std::filesystem::exists(config_ / "mimeapps.list"));
}

}  // namespace
