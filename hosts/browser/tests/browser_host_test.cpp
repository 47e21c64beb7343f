// The browser program with the real band: registration, pages linked as they
// load, a dial link clicked (the navigation cancelled, the number handed to
// the client), links taken away and back, the combo box, the script's end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "client_probe_run.h"
#include "host_process.h"
#include "kt_test_root.h"
#include "win32/registry.h"

namespace {

// Build-supplied path of the plugin that SetUp registers and that the last test unregisters.
const std::string kPlugin = KT_ZORAL_PLUGIN_PATH;
// Key under HKEY_CURRENT_USER where SetPluginDword writes the plugin's settings, such as
// EnableLinking.
constexpr char kPluginKey[] = "SOFTWARE\\Tessaroval\\Zentrimax Plugin";
// Class id that a dump lists as "band {...}" while the plugin is registered; the unregistered test
// checks that no "band " line appears.
constexpr char kBand[] = "{CCB7F598-AC28-4238-93BC-51D30BFC8723}";

// Two plain-text numbers to be linked; a number in a script, one in a form value, and a date with
// an amount that must stay as written; and the page's own qvfind anchor, whose escaped markup must
// survive show-hide as text.
const char kPage[] =
    "<html><body><p>Sales: 212-555-1234, fax (303) 555-1111.</p>"
    "<script>var office = '404-555-2222';</script>"
    "<form><input name='n' value='505-555-3333'></form>"
    "<p><a href='other.html'>Other page</a> "
    "<a id='qvfind' href='qvc://1'>&lt;b&gt;not markup&lt;/b&gt;</a></p>"
    "<p>Due 2024-12-15 at $1,234.56</p></body></html>";

class BrowserHostTest : public KtTestRoot {
 protected:
  void SetUp() override {
    KtTestRoot::SetUp();
    // Both pages are written into root_ before every test; other.html holds one link to a file
    // that does not exist and one that reaches page.html through "sub/.." with a fragment.
    std::ofstream(root_ / "page.html") << kPage;
    std::ofstream(root_ / "other.html") << "<html><body>other 617-555-0199 <a href='missing.html'>Gone</a> "
                                           "<a href='sub/../page.html#top'>Back</a></body></html>";
    // Registration runs the program once with --register and must exit 0 before any test starts;
    // linking is then switched on so every test begins with links.
    ASSERT_EQ(0, RunBrowserOnce({"--register", kPlugin}));
    SetPluginDword("EnableLinking", 1);
  }

  // Creates the key if it is absent. A failed ASSERT here returns from this helper only, not from
  // the test that called it.
  static void SetPluginDword(const char* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CURRENT_USER, kPluginKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                            nullptr, &key, nullptr));
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
  }
  std::string Page() const { return (root_ / "page.html").string(); }
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The client probe records what the band hands over, and Requests() reads that record back after
// each click.
TEST_F(BrowserHostTest, LinksThePageAndHandsAClickedNumberToTheClient) {
  ClientProbe client(1, root_ / "requests.txt");
  HostProcess host;
  ASSERT_EQ("ready", host.Line());
  EXPECT_EQ("loaded file://" + Page(), host.Ask("load " + Page()));
  std::string dump = host.Dump();
  EXPECT_TRUE(Has(dump, std::string("band ") + kBand)) << dump;
  EXPECT_TRUE(Has(dump, "<a id=\"qvfind\" href=\"qvc://2125551234\">212-555-1234</a>")) << dump;
  EXPECT_TRUE(Has(dump, "<a id=\"qvfind\" href=\"qvc://3035551111\">(303) 555-1111</a>")) << dump;
  // Numbers inside a script, an attribute value, or a date and price must not become links.
  EXPECT_TRUE(Has(dump, "var office = '404-555-2222';")) << dump;
  EXPECT_TRUE(Has(dump, "value=\"505-555-3333\"")) << dump;
  EXPECT_TRUE(Has(dump, "Due 2024-12-15 at $1,234.56")) << dump;

  // The dial link never navigates: the band cancels it and hands the number on.
  EXPECT_EQ("cancelled qvc://2125551234", host.Ask("click 212-555-1234"));
  // After the cancelled click the current url is still the first page, so no navigation happened.
  EXPECT_TRUE(Has(host.Dump(), "url file://" + Page()));
  std::vector<std::string> requests = client.Requests();
  // Exactly one request: the click that was cancelled sent the number once.
  ASSERT_EQ(1u, requests.size());
  EXPECT_TRUE(Has(requests[0], "phone=2125551234")) << requests[0];

  // Any other link goes on as usual, and the new page is linked too.
  EXPECT_EQ("navigated file://" + (root_ / "other.html").string(), host.Ask("click Other page"));
  // 617-555-0199 on other.html is linked as soon as that page has loaded.
  EXPECT_TRUE(Has(host.Dump(), "href=\"qvc://6175550199\""));
  // A link to a page that cannot load says so; one with a fragment and a ".." step loads its file.
  EXPECT_EQ("error cannot load " + (root_ / "missing.html").string(), host.Ask("click Gone"));
  // "sub/../page.html#top" resolves to page.html itself; the fragment does not become part of the
  // file name.
  EXPECT_EQ("navigated file://" + Page(), host.Ask("click Back"));
  // Finish closes the script input and expects exit status 0.
  EXPECT_EQ(0, host.Finish());
}

TEST_F(BrowserHostTest, ShowHideTakesTheLinksAwayAsTextAndBringsThemBack) {
  HostProcess host;
  ASSERT_EQ("ready", host.Line());
  ASSERT_EQ("loaded file://" + Page(), host.Ask("load " + Page()));
  EXPECT_EQ("pressed show-hide", host.Ask("press show-hide"));
  std::string off = host.Dump();
  EXPECT_FALSE(Has(off, "qvc://")) << off;
  EXPECT_TRUE(Has(off, "Sales: 212-555-1234, fax (303) 555-1111.")) << off;
  // The page's own look-alike went too; its escaped markup stayed text.
  EXPECT_TRUE(Has(off, "&lt;b&gt;not markup&lt;/b&gt;")) << off;
  // The escaped entities must not be decoded into real tags when the anchor is taken away.
  EXPECT_FALSE(Has(off, "<b>not markup")) << off;

  EXPECT_EQ("pressed show-hide", host.Ask("press show-hide"));
  std::string on = host.Dump();
  EXPECT_TRUE(Has(on, "href=\"qvc://2125551234\"")) << on;
  std::string saved = (root_ / "saved.html").string();
  EXPECT_EQ("saved " + saved, host.Ask("save " + saved));
  std::ifstream in(saved);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(Has(text, "href=\"qvc://3035551111\"")) << text;
  // Finish(true) sends SIGTERM; status 0 shows that the program handles it and exits normally.
  EXPECT_EQ(0, host.Finish(true));  // SIGTERM ends it cleanly
}

// Whole file as text; empty when it cannot be opened.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces only the first occurrence. A missing `what` fails the test but returns the text
// unchanged, so the following comparison still runs.
std::string Replaced(std::string text, const std::string& what, const std::string& with) {
  size_t at = text.find(what);
  EXPECT_NE(std::string::npos, at) << what;
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

// Numbers are linked where a reader sees them whole, never across cells,
// list items or line breaks, and the page keeps every other byte; taking the
// links away gives it back.
TEST_F(BrowserHostTest, APageIsLinkedAsItReadsAndKeepsItsMarkup) {
  // Only "Store 3125550113" and "(212)\n   555-0162" read as whole numbers; the others are split
  // by a cell, a br, or a list item, and must stay unlinked.
  const std::filesystem::path page = root_ / "branches.html";
  std::ofstream(page) << "<html><body><h1>Branches</h1>\n"
                         "<table><tr><td>Main 312-555</td><td>-0112</td></tr>\n"
                         "<tr><td>Store 3125550113</td><td>4 units</td></tr></table>\n"
                         "<p>Desk: (212)\n   555-0162 or 212-555-<br>0199</p>\n"
                         "<ul><li>Night 404-555-</li><li>0100</li></ul></body></html>\n";
  const std::filesystem::path plain = root_ / "plain.html", linked = root_ / "linked.html",
                              restored = root_ / "restored.html";
  // A first run with linking off saves the program's own serialization as the baseline, so the
  // expected output differs from it only by the inserted anchors.
  SetPluginDword("EnableLinking", 0);
  {
    HostProcess host;
    ASSERT_EQ("ready", host.Line());
    ASSERT_EQ("loaded file://" + page.string(), host.Ask("load " + page.string()));
    ASSERT_EQ("saved " + plain.string(), host.Ask("save " + plain.string()));
    EXPECT_EQ(0, host.Finish());
  }
  SetPluginDword("EnableLinking", 1);
  HostProcess host;
  ASSERT_EQ("ready", host.Line());
  ASSERT_EQ("loaded file://" + page.string(), host.Ask("load " + page.string()));
  ASSERT_EQ("saved " + linked.string(), host.Ask("save " + linked.string()));
  EXPECT_EQ("pressed show-hide", host.Ask("press show-hide"));
  ASSERT_EQ("saved " + restored.string(), host.Ask("save " + restored.string()));
  EXPECT_EQ(0, host.Finish());

  const std::string original = ReadFile(plain);
  std::string expected =
      Replaced(original, "3125550113", "<a id=\"qvfind\" href=\"qvc://3125550113\">3125550113</a>");
  // Traced: "(212)\n   555-0162" becomes anchor text "(212) 555-0162", with the break and indent
  // collapsed to one space, and href digits 2125550162.
  expected = Replaced(expected, "(212)\n   555-0162",
                      "<a id=\"qvfind\" href=\"qvc://2125550162\">(212) 555-0162</a>");
  EXPECT_EQ(expected, ReadFile(linked));
  // A number written over a line break comes back as it reads.
  EXPECT_EQ(Replaced(original, "(212)\n   555-0162", "(212) 555-0162"), ReadFile(restored));
}

TEST_F(BrowserHostTest, TheComboBoxDialsWhatWasTyped) {
  ClientProbe client(1, root_ / "requests.txt");
  HostProcess host;
  ASSERT_EQ("ready", host.Line());
  // Typing alone sends nothing; the number is handed over on enter, and a drop hands over its text
  // at once.
  EXPECT_EQ("typed", host.Ask("type 617-555-0199"));
  EXPECT_EQ("pressed enter", host.Ask("key enter"));
  EXPECT_EQ("dropped", host.Ask("drop (303) 555-1111"));
  std::vector<std::string> requests = client.Requests();
  // Two requests in call order, digits only: 617-555-0199 becomes 6175550199.
  ASSERT_EQ(2u, requests.size());
  EXPECT_TRUE(Has(requests[0], "phone=6175550199")) << requests[0];
  EXPECT_TRUE(Has(requests[1], "phone=3035551111")) << requests[1];
  EXPECT_EQ(0, host.Finish());
}

TEST_F(BrowserHostTest, WithoutRegistrationThereIsNoBand) {
  // SetUp registered the plugin, so this undoes it; EnableLinking stays 1, yet neither a band nor
  // links appear.
  ASSERT_EQ(0, RunBrowserOnce({"--unregister", kPlugin}));
  HostProcess host;
  ASSERT_EQ("ready", host.Line());
  EXPECT_EQ("loaded file://" + Page(), host.Ask("load " + Page()));
  std::string dump = host.Dump();
  EXPECT_FALSE(Has(dump, "band ")) << dump;
  EXPECT_FALSE(Has(dump, "qvc://2125551234")) << dump;
  // An unknown command is reported by its first word only.
  EXPECT_EQ("error unknown command fly", host.Ask("fly away"));
  EXPECT_EQ("error only files can be loaded: http://example.invalid/",
            host.Ask("load http://example.invalid/"));
  EXPECT_EQ(0, host.Finish());
  // Registering a plugin file that does not exist must give a nonzero exit status.
  EXPECT_NE(0, RunBrowserOnce({"--register", (root_ / "missing.so").string()}));

  // The same from a script file.
  std::ofstream(root_ / "script.txt")
      << "load " << Page() << "\nsave " << (root_ / "copy.html").string() << "\n";
  // With --script, each line's answer is printed after "ready" without any input being sent;
  // Finish then just closes the unused pipe.
  HostProcess scripted({"--script", (root_ / "script.txt").string()});
  EXPECT_EQ("ready", scripted.Line());
  EXPECT_EQ("loaded file://" + Page(), scripted.Line());
  EXPECT_EQ("saved " + (root_ / "copy.html").string(), scripted.Line());
  EXPECT_EQ(0, scripted.Finish());
  EXPECT_TRUE(std::filesystem::exists(root_ / "copy.html"));
}

}  // namespace
