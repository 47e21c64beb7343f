// The help window: the word wrap as a table of texts (the 43-character rule,
// "<CR>" alone and inside a word, runs of spaces, over-long words, very long
// texts), and the dialog itself inside the real main window: caption, the
// text cut to 20,000 characters, the pictures found or missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "console/HelpDlg.h"
#include "panel_fixture.h"
#include "win32/gdi.h"
#include "win32/list_controls.h"
#include "win32/olectl.h"

using namespace kt::console;

namespace {

using Lines = std::vector<std::string>;

// The words of `text` (split at spaces) with every line break left out.
std::string Words(const std::string& text) {
  std::string words;
  for (char c : text) {
    if (c != ' ') words += c;
  }
  return words;
}

}  // namespace

TEST(HelpWrapTest, LinesFollowTheLengthAndLineBreakRules) {
  const std::string w20(20, 'a');
  const std::string w22(22, 'b');
  const std::string w23(23, 'c');
  const std::string w43(43, 'd');
  const std::string w100(100, 'e');
  struct Case {
    std::string text;
    Lines lines;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"   ", {}},
      {"one <CR> two <CR> three", {"one ", "two ", "three "}},
      {"one   two  ", {"one two "}},
      // 21 characters and 22 more make 43, which still fits; 23 more do not.
      {w20 + " " + w22 + " x", {w20 + " " + w22 + " ", "x "}},
      {w20 + " " + w23, {w20 + " ", w23 + " "}},
      {w43, {w43 + " "}},
      {"<CR> <CR> a", {"", "", "a "}},
      {"a <CR> <CR> b <CR>", {"a ", "", "b "}},
      {"see this<CR>now then", {"see ", "this<CR>now then "}},
      // Over-long words: cut into pieces of 43, the last one going on as a word.
      {w100 + " end", {std::string(43, 'e'), std::string(43, 'e'), std::string(14, 'e') + " end "}},
      {"start " + w100, {"start ", std::string(43, 'e'), std::string(43, 'e'), std::string(14, 'e') + " "}},
      {"x" + std::string(50, 'f') + "<CR>", {"", "x" + std::string(42, 'f'), std::string(8, 'f') + "<CR> "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.lines, WrapHelpText(c.text));
  }
}

// Any length of text and of word: no line passes the limit plus its space,
// no word is lost, a character of several bytes is never split.
TEST(HelpWrapTest, LongTextsAndWordsWrapWithoutLoss) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += std::string(static_cast<std::size_t>(1 + i % 97), 'w') + " ";
  text += std::string(200000, 'z');
  const std::string accented = std::string(42, 'a') + "\xc3\xa9\xc3\xa9";  // 46 bytes
  text += " " + accented;
  const Lines lines = WrapHelpText(text);
  std::string joined;
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), kHelpLineMax + 1);
    joined += line;
  }
  EXPECT_EQ(Words(text), Words(joined));
  EXPECT_EQ(std::string(42, 'a'), lines[lines.size() - 2]) << "cut before the two-byte character";
  EXPECT_EQ("\xc3\xa9\xc3\xa9 ", lines.back());
}

class HelpDlgTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    RegisterHelpDlgResources();
    std::filesystem::create_directories(root_ / "install");
  }
  void InstallPictures() {
    std::filesystem::copy_file(KT_LOGO_BMP, root_ / "install" / "logo.bmp");
    std::filesystem::copy_file(KT_HELP_GIF, root_ / "install" / "help.gif");
  }
  static Lines ListLines(HWND help) {
    HWND list = ::GetDlgItem(help, IDC_HELP_TEXT);
    Lines lines;
    const int count = static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      std::string line(
          static_cast<std::size_t>(::SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0)), '\0');
      ::SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line.data()));
      lines.push_back(line);
    }
    return lines;
  }
};

// A text of 25,000 characters shows its first 20,000 in the list box, in the
// text's order although the list box is sorted; "Close" ends the window.
TEST_F(HelpDlgTest, ShowsTheFirst20000CharactersInOrderBesideThePictures) {
  InstallPictures();
  std::string text;
  for (int i = 0; text.size() < 25000; ++i) text += "word" + std::to_string(99999 - i) + " ";
  text.resize(25000);
  RunPanel([&](CTessarovalDlg& main, CDialout&) {
    HelpDlg help(&main, text.c_str());
    EXPECT_EQ(kHelpTextMax, help.Text().size());
    Lines shown;
    ui().script().OnModal(IDD_HELP, [&](HWND dialog) {
      char caption[64] = {};
      ::GetWindowTextA(dialog, caption, sizeof caption);
      EXPECT_STREQ("Tessaroval Help", caption);
      shown = ListLines(dialog);
      kt::ui::ClearDrawnOps(dialog);
      ::SendMessageA(dialog, WM_PAINT, 0, 0);
      // help.gif (48 x 48) at its own size, 2 % of the width in and 35 % of its height down.
      RECT client{};
      ::GetClientRect(dialog, &client);
      int pictures = 0;
      for (const kt::ui::DrawOp& op : kt::ui::DrawnOps(dialog)) {
        if (op.kind != "picture") continue;
        ++pictures;
        EXPECT_EQ(static_cast<int>(0.02 * client.right), op.rect.left);
        EXPECT_EQ(static_cast<int>(0.35 * 48), op.rect.top);
        EXPECT_EQ(48, op.rect.right - op.rect.left);
        EXPECT_EQ(48, op.rect.bottom - op.rect.top);
        // Drawn with its pixels for a display to show: mostly white and its blue.
        const auto image = kt::ui::DrawnPicture(op);
        ASSERT_NE(nullptr, image);
        EXPECT_EQ(48u * 48u, image->pixels.size());
        EXPECT_EQ(1127, std::count(image->pixels.begin(), image->pixels.end(), RGB(255, 255, 255)));
        EXPECT_EQ(954, std::count(image->pixels.begin(), image->pixels.end(), RGB(0x2A, 0x5D, 0xB0)));
      }
      EXPECT_EQ(1, pictures) << "help.gif drawn, logo.bmp not";
      ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(IDOK, help.DoModal());
    EXPECT_EQ(WrapHelpText(text.substr(0, kHelpTextMax)), shown);
    EXPECT_GT(help.m_help.m_Width, 0) << "help.gif loaded";
    EXPECT_NE(nullptr, help.m_logo.m_pPicture) << "logo.bmp loaded";
  });
}

// Without "help.gif" the picture class's error box shows and the window
// opens all the same, with its text and no picture; a request's close path
// ends it.
TEST_F(HelpDlgTest, AMissingPictureStillOpensTheWindow) {
  std::filesystem::copy_file(KT_LOGO_BMP, root_ / "install" / "logo.bmp");
  RunPanel([&](CTessarovalDlg& main, CDialout&) {
    HelpDlg help(&main, "Call <CR> us");
    Lines shown;
    ui().script().ExpectBox("CPicture Error", "", IDOK);
    ui().script().OnModal(IDD_HELP, [&](HWND dialog) {
      shown = ListLines(dialog);
      kt::ui::ClearDrawnOps(dialog);
      ::SendMessageA(dialog, WM_PAINT, 0, 0);
      for (const kt::ui::DrawOp& op : kt::ui::DrawnOps(dialog)) EXPECT_NE("picture", op.kind);
      CloseHelpWindow();
    });
    EXPECT_EQ(IDCANCEL, help.DoModal());
    EXPECT_EQ((Lines{"Call ", "us "}), shown);
    EXPECT_EQ(nullptr, help.m_help.m_pPicture);
  });
}
