// CColorLabel on a dialog: its colours, the underlined font, the hand
// cursor, and what it gives back when it goes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "afx/afxwin.h"
#include "client/ColorLabel.h"
#include "kt_test_root.h"
#include "ui/harness.h"
#include "win32/cursor.h"
#include "win32/dialog.h"
#include "win32/images.h"

namespace {

// Dialog and control ids shared by the template below and the tests.
constexpr UINT IDD_ABOUT = 905;
constexpr int IDC_WEBSITE = 1186;

// A single About dialog with one static control; SS_NOTIFY makes the static report mouse activity.
const kt::ui::DialogTemplate kTemplates[] = {
    {.id = IDD_ABOUT,
     .caption = "About",
     .cx = 200,
     .cy = 100,
     .items = {{.id = IDC_WEBSITE,
                .kind = "Static",
                .text = "www",
                .x = 10,
                .y = 10,
                .cx = 120,
                .cy = 10,
                .style = SS_NOTIFY}}},
};

class ColorLabelTest : public KtTestRoot {
 protected:
  void SetUp() override {
    KtTestRoot::SetUp();
    // The harness callback turns every message it reports into a test failure.
    ui_ = std::make_unique<kt::ui::Harness>([](const std::string& m) { ADD_FAILURE() << m; });
    kt::ui::RegisterDialogTemplates(nullptr, kTemplates);
    ASSERT_TRUE(dlg_.Create(IDD_ABOUT));
    dlg_.ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    // One test destroys the dialog itself, so DestroyWindow is called only while a window remains.
    if (dlg_.m_hWnd) dlg_.DestroyWindow();
    ui_.reset();
    KtTestRoot::TearDown();
  }

  std::unique_ptr<kt::ui::Harness> ui_;
  CDialog dlg_{IDD_ABOUT};
};

TEST_F(ColorLabelTest, PaintsBlackTextOnPaleGreenWithoutAnOpaqueBackground) {
  CColorLabel label;
  ASSERT_TRUE(label.SubclassDlgItem(IDC_WEBSITE, &dlg_));
  // Earlier drawing is cleared, so only the repaint caused by the new text is checked.
  kt::ui::ClearDrawnOps(label);
  label.SetWindowText("www.example.com");
  ui_->RunUntilIdle();
  const auto ops = kt::ui::DrawnOps(label);
  // Exactly two operations: a fill with the pale green, then the text.
  ASSERT_EQ(2u, ops.size());
  EXPECT_EQ("fill", ops[0].kind);
  EXPECT_EQ(RGB(237, 255, 223), ops[0].color);
  EXPECT_EQ("text", ops[1].kind);
  EXPECT_EQ(RGB(0, 0, 0), ops[1].color);
  // A TRANSPARENT background mode keeps the text from painting its own background over the fill.
  EXPECT_EQ(TRANSPARENT, ops[1].background_mode);
  // The label is unsubclassed before it goes out of scope, while the dialog still exists.
  label.UnsubclassWindow();
}

TEST_F(ColorLabelTest, UnderlinesACopyOfItsFontAndGivesEveryObjectBack) {
  // The count of live GDI objects before the labels exist; the same count must hold after they are
  // gone.
  const std::size_t objects = kt::ui::LiveGdiObjects();
  {
    CColorLabel early;
    early.SetFontUnderline(TRUE);  // no window yet: nothing happens

    CColorLabel label;
    ASSERT_TRUE(label.SubclassDlgItem(IDC_WEBSITE, &dlg_));
    HFONT original = reinterpret_cast<HFONT>(label.SendMessage(WM_GETFONT));
    LOGFONTA before{};
    // A control without a font of its own is compared with the default GUI font.
    ASSERT_NE(0, ::GetObjectA(original ? static_cast<HGDIOBJ>(original) : ::GetStockObject(DEFAULT_GUI_FONT),
                              sizeof before, &before));
    // The values 1, 0, 1 switch the underline back and forth, so each call replaces the font made
    // by the previous one.
    for (int underline : {1, 0, 1}) {
      label.SetFontUnderline(underline);
      HFONT now = reinterpret_cast<HFONT>(label.SendMessage(WM_GETFONT));
      ASSERT_NE(nullptr, now);
      LOGFONTA lf{};
      ASSERT_NE(0, ::GetObjectA(now, sizeof lf, &lf));
      EXPECT_EQ(underline, lf.lfUnderline);
      EXPECT_EQ(before.lfHeight, lf.lfHeight) << "the same font otherwise";
      EXPECT_STREQ(before.lfFaceName, lf.lfFaceName);
      EXPECT_EQ(before.lfWeight, lf.lfWeight) << "a link is no bolder than the text around it";
    }
    label.SetLinkCursor();
    // The dialog is destroyed inside the scope, so the label's window is gone before the label
    // object is destroyed.
    dlg_.DestroyWindow();
  }
  EXPECT_EQ(objects, kt::ui::LiveGdiObjects()) << "brush and fonts deleted";
}

TEST_F(ColorLabelTest, TheHandCursorIsSetOnceAndShownOverTheLabel) {
  CColorLabel label;
  ASSERT_TRUE(label.SubclassDlgItem(IDC_WEBSITE, &dlg_));
  ::SetCursor(nullptr);
  label.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(label.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(nullptr, ::GetCursor()) << "a plain label leaves the cursor alone";

  label.SetLinkCursor();
  HCURSOR first = label.GetLinkCursor();
  ASSERT_NE(nullptr, first);
  kt::ui::IconInfo info;
  ASSERT_TRUE(kt::ui::GetIconInfoOf(first, &info));
  EXPECT_EQ(32649u, info.id) << "the system's hand";
  label.SetLinkCursor();
  // A second SetLinkCursor call keeps the first handle.
  EXPECT_EQ(first, label.GetLinkCursor()) << "the first cursor is kept";

  // The label answers TRUE when it has set its cursor itself.
  EXPECT_TRUE(label.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(label.m_hWnd),
                                MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
  EXPECT_EQ(first, ::GetCursor());
  ::SetCursor(nullptr);
  label.UnsubclassWindow();
}

}  // namespace
