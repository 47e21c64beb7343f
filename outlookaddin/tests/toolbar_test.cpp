// The add-in's bar as it is built in explorers and item windows: the layout
// of each mode, one bar a window, faces through the clipboard, positions.
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

#include "CommandBars.h"
#include "ToolbarLayout.h"
#include "com/invoke.h"
#include "win32/clipboard.h"
#include "win32/images.h"
#include "wrapper_fixture.h"

namespace {

namespace bar = kt::office::bardispid;
using kt::com::Variant;

// How often `pattern` occurs in `text`.
long Occurrences(const std::string& text, const char* pattern) {
  // The pattern is a regular expression, and matches are counted without overlap, so each
  // occurrence of a header line or log phrase counts once.
  const std::regex re(pattern);
  return std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator());
}

// Runs the add-in over the host that WrapperTest opens. It adds a contact and a journal item
// through the script, and notes the dump field that each face bitmap produces, so that Bar can
// show faces by file name.
class ToolbarTest : public WrapperTest {
 protected:
  void SetUp() override {
    WrapperTest::SetUp();
    StartAddin();
    // The script's output for each add line is kept and later compared with the Tags and
    // descriptions that the lookups write into the bar.
    contact_ = Script("add-contact FullName=\"Jo Smith\" BusinessTelephoneNumber=555");
    journal_ = Script("add-item IPM.Activity Subject=Call");
    // Faces are measured after the install folder holds the three bitmaps. A test that later
    // changes those files is still compared against these original fields.
    for (const char* face : {"phone.bmp", "addparty.bmp", "options.bmp"})
      faces_.emplace_back(face, FaceOf(face));
  }

  // The add-in's bar in window `n` as the host dumps it, with each face
  // named by its file and the fields the add-in never sets left out.
  std::string Bar(int n) {
    // Only the lines from the add-in's bar header up to the next "bar " header are kept. The flag
    // is recomputed on every header, so lines before the first header and any other bars are
    // dropped.
    std::istringstream dump(Script("dump-bars " + std::to_string(n)));
    std::string out;
    bool inside = false;
    for (std::string line; std::getline(dump, line);) {
      if (line.starts_with("bar ")) inside = line.starts_with("bar \"Tessaroval\"");
      if (!inside) continue;
      // Each known face field is swapped for the name of the file that produced it. The
      // replacement carries its own "face=", so the result reads "face=phone.bmp".
      for (const auto& [file, face] : faces_)
        line = std::regex_replace(line, std::regex(face), "face=" + file);
      // Empty description, helpfile and tooltip fields and the temporary flag are removed. A
      // non-empty description, such as the store id in an item window, stays in the text.
      line = std::regex_replace(line, std::regex(" (description|helpfile|tooltip)=\"\"| temporary"), "");
      // An action pointing at the add-in's ProgID shortens to "set". An empty action stays
      // onaction="", which tells the placeholder buttons apart.
      line = std::regex_replace(line, std::regex("onaction=\"<!Tessaroval.Application>\""), "onaction=set");
      out += line + "\n";
    }
    return out;
  }
  // The dump's face field for a button that got `file` as its face.
  std::string FaceOf(const char* file) {
    // A scratch bar set, separate from any window, takes one control added with argument 1. The
    // add-in's face paste is then run on it, and the first WxH:hex face field in that set's dump
    // is returned.
    kt::outlookhost::CommandBarSet scratch;
    Variant made;
    kt::com::Invoke(scratch.Collection().Get(), bar::kAdd, DISPATCH_METHOD, &made, {Variant("Scratch")});
    Variant controls;
    kt::com::Invoke(made.ToDispatch().Get(), bar::kControls, DISPATCH_PROPERTYGET, &controls);
    Variant button;
    kt::com::Invoke(controls.ToDispatch().Get(), bar::kControlsAdd, DISPATCH_METHOD, &button, {Variant(1)});
    std::string clip;
    tessaroval_addin::PasteButtonFace(button.ToDispatch().Get(), file, &clip);
    std::smatch face;
    const std::string dump = kt::outlookhost::DumpBars(scratch);
    // A face that was never pasted dumps as "face=default", which does not match, so the result is
    // "(none)".
    return std::regex_search(dump, face, std::regex("face=[0-9]+x[0-9]+:[0-9a-f]+")) ? face.str() : "(none)";
  }

  std::string contact_;
  std::string journal_;
  // These pairs are filled in SetUp, in the order phone, addparty, options.
  std::vector<std::pair<std::string, std::string>> faces_;  // file, dump field
};

// These are the five hidden, enabled dial buttons of the "Dial Party" popup, indented six spaces
// as they sit two levels deep inside an item window's bar. Their parameter holds the "P"
// placeholder that WithKey fills in.
constexpr char kDialButtons[] =
    "      1 button \"Business 1\" tag=\"Dial Business 1\" parameter=\"P\" style=0 face=default visible=off "
    "enabled=on group=off onaction=set sinks=1\n"
    "      2 button \"Business 2\" tag=\"Dial Business 2\" parameter=\"P\" style=0 face=default visible=off "
    "enabled=on group=off onaction=set sinks=1\n"
    "      3 button \"Mobile\" tag=\"Dial Mobile\" parameter=\"P\" style=0 face=default visible=off "
    "enabled=on group=off onaction=set sinks=1\n"
    "      4 button \"Home\" tag=\"Dial Home\" parameter=\"P\" style=0 face=default visible=off "
    "enabled=on group=off onaction=set sinks=1\n"
    "      5 button \"Other\" tag=\"Dial Other\" parameter=\"P\" style=0 face=default visible=off "
    "enabled=on group=off onaction=set sinks=1\n";

// Positions 5 and 6 of an item window's bar: two hidden, disabled blank
// buttons; a lookup writes their Tags (the contact, the dial-link flag).
std::string Blanks(const std::string& indent, const std::string& tag5 = "", const std::string& tag6 = "") {
  // Both blanks have style 2, no action and no sinks. Only their Tags vary, and these default to
  // empty.
  std::string lines;
  for (const auto& [position, tag] : {std::pair{"5", tag5}, std::pair{"6", tag6}}) {
    lines += indent + position + " button \"\" tag=\"" + tag +
             "\" parameter=\"P\" style=2 face=default visible=off enabled=off group=off "
             "onaction=\"\" sinks=0\n";
  }
  return lines;
}

// Every parameter="P" placeholder becomes the window's key, for example "1" for the second
// explorer or "100" for an item window. The popups' parameter="" is left as it is.
std::string WithKey(std::string text, const std::string& key) {
  return std::regex_replace(text, std::regex("parameter=\"P\""), "parameter=\"" + key + "\"");
}

TEST_F(ToolbarTest, FlatLayoutInAnExplorer) {
  // The mode must be set before the explorer is created, because the layout is chosen when the bar
  // is built.
  modGlobals::gUsePopupMenus = 0;
  Script("explorer new");  // window 2, key 1
  std::string dial(kDialButtons);
  // In a flat explorer the dial popup sits one level up, so the indent drops from six to four
  // spaces. The regex only shortens lines that follow a newline, so substr(2) trims the first line
  // from six spaces to four.
  dial = std::regex_replace(dial, std::regex("\n      "), "\n    ").substr(2);
  EXPECT_EQ(
      WithKey("bar \"Tessaroval\" position=1 row=3 left=0 protection=17 enabled=on visible=on\n"
              "  1 button \"\" tag=\"\" parameter=\"P\" style=1 face=phone.bmp visible=on enabled=on "
              "group=off onaction=\"\" sinks=1\n"
              "  2 popup \"Dial Party\" tag=\"Dial Popup\" parameter=\"\" visible=off enabled=on group=off "
              "onaction=\"\"\n" +
                  dial +
                  "  3 button \"Add Party\" tag=\"Add Button\" parameter=\"P\" style=3 face=addparty.bmp "
                  "visible=off enabled=on group=off onaction=set sinks=1\n"
                  "  4 button \"Tessaroval\" tag=\"Launch Button\" parameter=\"P\" style=2 face=default "
                  "visible=on enabled=on group=off onaction=set sinks=1\n"
                  "  5 button \"\" tag=\"\" parameter=\"P\" style=2 face=default visible=off enabled=off "
                  "group=off onaction=\"\" sinks=0\n"
                  "  6 button \"Tessaroval Options\" tag=\"Options Button\" parameter=\"P\" style=3 "
                  "face=options.bmp visible=on enabled=on group=on onaction=set sinks=1\n",
              "1"),
      Bar(2));
}

TEST_F(ToolbarTest, PopupLayoutInAnItemWindow) {
  // Opening the contact runs its lookup. The lookup names the popups after the contact and fills
  // Business 1 with the number 555.
  Script("open " + contact_);  // window 2, key 100; the contact lookup fills the bar
  // The store id appears as the description of both the filled dial button and the Add button.
  const std::string store = state_->store().StoreId();
  std::string dial = "      1 button \"Business: 555\" tag=\"" + contact_ +
                     "\" parameter=\"P\" style=0 face=default visible=on enabled=on group=off onaction=set "
                     "description=\"" +
                     store + "\" sinks=1\n";
  // The four remaining dial buttons stay hidden with empty Tags, because the contact has only a
  // business number.
  for (const char* number :
       {"2 button \"Business 2\"", "3 button \"Mobile\"", "4 button \"Home\"", "5 button \"Other\""}) {
    dial += std::string("      ") + number +
            " tag=\"\" parameter=\"P\" style=0 face=default visible=off enabled=on group=off onaction=set "
            "sinks=1\n";
  }
  EXPECT_EQ(
      WithKey("bar \"Tessaroval\" position=1 row=3 left=0 protection=17 enabled=on visible=on\n"
              "  1 button \"\" tag=\"\" parameter=\"P\" style=1 face=phone.bmp visible=on enabled=on "
              "group=off onaction=\"\" sinks=1\n"
              "  2 popup \"Tessaroval\" tag=\"Tessaroval Popup\" parameter=\"\" visible=on enabled=on "
              "group=off onaction=\"\"\n"
              "    1 button \"\" tag=\"" +
                  contact_ +
                  "\" parameter=\"P\" style=0 face=default visible=off enabled=off "
                  "group=off onaction=\"\" sinks=1\n"
                  "    2 popup \"Dial Jo Smith\" tag=\"Dial Popup\" parameter=\"\" visible=on enabled=on "
                  "group=off onaction=\"\"\n" +
                  dial + "    3 button \"Add Jo Smith\" tag=\"" + contact_ +
                  "\" parameter=\"P\" style=3 face=addparty.bmp "
                  "visible=on enabled=on group=off onaction=set description=\"" +
                  store +
                  "\" sinks=1\n"
                  "    4 button \"Launch Tessaroval\" tag=\"Launch Button\" parameter=\"P\" style=3 "
                  "face=phone.bmp visible=off enabled=on group=off onaction=set sinks=1\n" +
                  Blanks("    ", contact_, "0"),
              "100"),
      Bar(2));
}

TEST_F(ToolbarTest, WithoutPopupSupportThereAreNoDialButtons) {
  // Both flags must be cleared before the window opens. Without popup support, position 2 becomes
  // a plain button with no sinks and there is no Options button.
  modGlobals::gPopupMenusSupported = false;
  modGlobals::gUsePopupMenus = 0;
  // A journal item's window: its reset puts the item's EntryID into position 1.
  Script("open " + journal_);
  EXPECT_EQ(
      WithKey("bar \"Tessaroval\" position=1 row=3 left=0 protection=17 enabled=on visible=on\n"
              "  1 button \"\" tag=\"" +
                  journal_ +
                  "\" parameter=\"P\" style=1 face=phone.bmp visible=on enabled=on "
                  "group=off onaction=\"\" sinks=1\n"
                  "  2 button \"Dial Party\" tag=\"Dial Popup\" parameter=\"\" style=0 face=default "
                  "visible=off enabled=on group=off onaction=\"\" sinks=0\n"
                  "  3 button \"Add Party\" tag=\"Add Button\" parameter=\"P\" style=2 face=default "
                  "visible=off enabled=on group=off onaction=set sinks=1\n"
                  "  4 button \"Tessaroval\" tag=\"Launch Button\" parameter=\"P\" style=2 face=default "
                  "visible=on enabled=on group=off onaction=set sinks=1\n" +
                  Blanks("  ", "", "0"),
              "100"),
      Bar(2));
}

TEST_F(ToolbarTest, AWindowGetsOneBarAndTheExplorerSaysSo) {
  // The debug flag is read into the global only by GetDebugSetting. It must therefore be set
  // before the explorers are driven, or nothing is written to outl_log.txt.
  PutUser("EnableDebug", 1);
  modGlobals::GetDebugSetting();
  Script("explorer activate 1");
  Script("explorer new");
  Script("explorer activate 1");
  for (int n : {1, 2}) {
    const std::string dump = Script("dump-bars " + std::to_string(n));
    // Each window, including explorer 1 after being activated twice, holds exactly one add-in bar.
    EXPECT_EQ(1, Occurrences(dump, "bar \"Tessaroval\""));
  }
  std::ifstream log(install_ / "outl_log.txt");
  std::stringstream text;
  text << log.rdbuf();
  const std::string lines = text.str();
  // The new explorer's own Activate finds the bar its creation built.
  EXPECT_EQ(3, Occurrences(lines, "- Toolbar exists"));
  EXPECT_EQ(1, Occurrences(lines, "- Toobar created."));
}

// The clipboard's text, or "(none)".
std::string ClipboardText() {
  // The result is "(none)" when there is no text format or the clipboard cannot be opened. The
  // text is copied while the block is locked and before the clipboard closes.
  std::string text = "(none)";
  if (IsClipboardFormatAvailable(CF_TEXT) && OpenClipboard(nullptr)) {
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
      text = static_cast<const char*>(GlobalLock(data));
      GlobalUnlock(data);
    }
    CloseClipboard();
  }
  return text;
}

void PutOnClipboard(const char* text, bool picture) {
  // Emptying the clipboard first means each call replaces whatever an earlier step left there.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  if (text) {
    // The size includes the terminating NUL so that ClipboardText can read the block as a C
    // string.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
    std::memcpy(GlobalLock(block), text, std::strlen(text) + 1);
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
  }
  // A 4x4 bitmap is enough for the build to see a picture format.
  if (picture) SetClipboardData(CF_BITMAP, CreateCompatibleBitmap(nullptr, 4, 4));
  CloseClipboard();
}

TEST_F(ToolbarTest, TextOnTheClipboardSurvivesABuildAndAPictureDoesNot) {
  PutOnClipboard("the user's text", false);
  Script("explorer new");
  // The build pastes faces through the clipboard, yet the user's text is back afterwards.
  EXPECT_EQ("the user's text", ClipboardText());
  PutOnClipboard(nullptr, true);
  Script("explorer new");
  // After a build over a picture, neither the picture nor any text remains.
  EXPECT_EQ("(none)", ClipboardText());
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
}

TEST_F(ToolbarTest, AMissingFaceLeavesTheDefaultFaceAndTheClipboard) {
  // After these steps, phone.bmp is gone, addparty.bmp holds text, and options.bmp holds the old
  // addparty bitmap. Its face therefore maps to "face=addparty.bmp" in Bar.
  std::filesystem::remove(install_ / "phone.bmp");
  std::filesystem::copy_file(install_ / "addparty.bmp", install_ / "options.bmp",
                             std::filesystem::copy_options::overwrite_existing);
  std::ofstream(install_ / "addparty.bmp", std::ios::trunc) << "not a bitmap";
  PutOnClipboard(nullptr, true);
  modGlobals::gUsePopupMenus = 0;
  Script("explorer new");
  const std::string bar = Bar(2);
  // Bar does not apply WithKey, so the real key "1" of the second explorer appears here.
  EXPECT_NE(std::string::npos, bar.find("1 button \"\" tag=\"\" parameter=\"1\" style=1 face=default"))
      << bar;
  EXPECT_NE(std::string::npos,
            bar.find("\"Add Party\" tag=\"Add Button\" parameter=\"1\" style=3 face=default"));
  // The options face was pasted, so the picture the user had is gone.
  EXPECT_NE(std::string::npos,
            bar.find("\"Tessaroval Options\" tag=\"Options Button\" parameter=\"1\" style=3 "
                     "face=addparty.bmp"));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
  // With no face at all the clipboard is left alone.
  for (const char* face : {"options.bmp", "addparty.bmp"}) std::filesystem::remove(install_ / face);
  PutOnClipboard("kept", true);
  Script("explorer new");
  EXPECT_EQ("kept", ClipboardText());
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
}

TEST_F(ToolbarTest, TheExplorerBarTakesTheRememberedPositionAndGivesItBack) {
  // The remembered place is set before the windows open. The explorer's bar (window 2) takes it,
  // while the item window's bar (window 3) keeps row 3 and left 0.
  modGlobals::gTBRowIdx = 2;
  modGlobals::gTBLeft = 150;
  Script("explorer new");
  Script("open " + contact_);
  EXPECT_TRUE(Bar(2).starts_with("bar \"Tessaroval\" position=1 row=2 left=150 ")) << Bar(2);
  EXPECT_TRUE(Bar(3).starts_with("bar \"Tessaroval\" position=1 row=3 left=0 ")) << Bar(3);

  // The wrapper takes the bar's place when it deletes it; a bar already gone changes nothing.
  std::shared_ptr<tessaroval_addin::ExplWrap> second = tessaroval_addin::gcolExplWrap().Find("1");
  ASSERT_TRUE(second);
  IDispatch* qvToolbar = second->Controls().qvToolbar.Get();
  kt::com::Invoke(qvToolbar, bar::kRowIndex, DISPATCH_PROPERTYPUT, nullptr, {Variant(1)});
  kt::com::Invoke(qvToolbar, bar::kBarLeft, DISPATCH_PROPERTYPUT, nullptr, {Variant(40)});
  // The bar is moved and then deleted behind the wrapper's back. DeleteToolbar then finds nothing
  // to read, so the globals keep 2 and 150.
  kt::com::Invoke(qvToolbar, bar::kBarDelete, DISPATCH_METHOD, nullptr, {});
  second->DeleteToolbar();
  EXPECT_EQ(2, modGlobals::gTBRowIdx);
  EXPECT_EQ(150, modGlobals::gTBLeft);
  EXPECT_EQ(std::string::npos, Script("dump-bars 2").find("Tessaroval"));
  second->CreateNewToolbar();
  ComPtr<IDispatch> rebuilt = second->Controls().qvToolbar;
  kt::com::Invoke(rebuilt.Get(), bar::kRowIndex, DISPATCH_PROPERTYPUT, nullptr, {Variant(1)});
  kt::com::Invoke(rebuilt.Get(), bar::kBarLeft, DISPATCH_PROPERTYPUT, nullptr, {Variant(40)});
  // On a live bar, DeleteToolbar copies the bar's place into the globals and drops the wrapper's
  // control references, including addButton.
  second->DeleteToolbar();
  EXPECT_EQ(1, modGlobals::gTBRowIdx);
  EXPECT_EQ(40, modGlobals::gTBLeft);
  EXPECT_FALSE(second->Controls().addButton);

  // A place beyond 16 bits is not taken, rather than wrapped (65541 would be
  // row 5, -32769 left 32767: both differ from the place held).
  second->CreateNewToolbar();
  rebuilt = second->Controls().qvToolbar;
  kt::com::Invoke(rebuilt.Get(), bar::kRowIndex, DISPATCH_PROPERTYPUT, nullptr, {Variant(65541)});
  kt::com::Invoke(rebuilt.Get(), bar::kBarLeft, DISPATCH_PROPERTYPUT, nullptr, {Variant(-32769)});
  second->DeleteToolbar();
  EXPECT_EQ(1, modGlobals::gTBRowIdx);
  EXPECT_EQ(40, modGlobals::gTBLeft);
  second->CreateNewToolbar();
  rebuilt = second->Controls().qvToolbar;
  // The 16-bit limits themselves are taken exactly.
  kt::com::Invoke(rebuilt.Get(), bar::kRowIndex, DISPATCH_PROPERTYPUT, nullptr, {Variant(32767)});
  kt::com::Invoke(rebuilt.Get(), bar::kBarLeft, DISPATCH_PROPERTYPUT, nullptr, {Variant(-32768)});
  second->DeleteToolbar();
  EXPECT_EQ(32767, modGlobals::gTBRowIdx);
  EXPECT_EQ(-32768, modGlobals::gTBLeft);
}

}  // namespace
