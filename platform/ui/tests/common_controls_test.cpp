// List box, tab control, progress bar, animation and tooltips, as the
// preferences sheet, the console and the download dialog use them.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "controls_dialog.h"

namespace ctltest {
namespace {

using Log = std::vector<std::string>;

class CommonControlsTest : public ControlsTest {};

TEST_F(CommonControlsTest, AListBoxWithoutSelectionSortsWhatItIsGiven) {
  CListBox& list = dlg_.m_list;
  // m_list has LBS_SORT, so AddString returns the sorted index: "Act" goes ahead of "Outlook" and
  // both calls return 0.
  EXPECT_EQ(0, list.AddString("Outlook"));
  EXPECT_EQ(0, list.AddString("Act"));
  // After sorting, index 0 is "Act" (data 1) and index 1 is "Outlook" (data 0).
  list.SetItemData(0, 1);
  list.SetItemData(1, 0);
  std::string text;
  list.GetText(0, text);
  EXPECT_EQ("Act", text);
  EXPECT_EQ(0u, list.GetItemData(1));
  // Exact search ignores case, so "OUTLOOK" finds index 1.
  EXPECT_EQ(1, list.FindStringExact(-1, "OUTLOOK"));
  // The search starts after index 1, the last item, so it wraps round and finds "Act" at 0.
  EXPECT_EQ(0, list.FindString(1, "a")) << "prefix search wraps";
  EXPECT_EQ(LB_ERR, list.SetCurSel(0)) << "LBS_NOSEL selects nothing";
  EXPECT_TRUE(kt::ui::ClickListBoxItem(list, 0));
  EXPECT_EQ(LB_ERR, list.GetCurSel());
  // Discards whatever the click on the no-selection list sent, so the count below covers only the
  // second list.
  dlg_.TakeLog();

  // A list that may select tells its parent when the user changes it.
  CListBox picks;
  // No LBS_SORT here, so "b" stays at 0 and "a" at 1; its notifications are logged under id 77.
  ASSERT_TRUE(picks.Create(LBS_NOTIFY | WS_VISIBLE, CRect(0, 0, 80, 60), &dlg_, 77));
  picks.AddString("b");
  picks.AddString("a");
  EXPECT_EQ(1, picks.SetCurSel(1));
  ASSERT_TRUE(kt::ui::ClickListBoxItem(picks, 0));
  EXPECT_EQ(0, picks.GetCurSel());
  // There is no item 2, so the click fails and adds nothing to the log.
  EXPECT_FALSE(kt::ui::ClickListBoxItem(picks, 2));
  Log log = dlg_.TakeLog();
  EXPECT_EQ(1, std::count(log.begin(), log.end(), "77:1")) << "LBN_SELCHANGE for the click only";
  picks.DestroyWindow();
}

TEST_F(CommonControlsTest, TabsChangeByClickWithNotificationsThatMayRefuse) {
  CTabCtrl& tabs = dlg_.m_tabs;
  for (const char* name : {"Network", "General", "Security", "Moderator"})
    tabs.InsertItem(tabs.GetItemCount(), name);
  EXPECT_EQ(4, tabs.GetItemCount());
  EXPECT_EQ(0, tabs.GetCurSel()) << "the first tab is current";
  // SetCurSel returns the tab that was current before, here 0.
  EXPECT_EQ(0, tabs.SetCurSel(2));
  // Moving the focus also makes tab 3 current.
  tabs.SetCurFocus(3);
  EXPECT_EQ(3, tabs.GetCurSel());
  EXPECT_EQ(3, tabs.GetCurFocus());
  // An index past the last tab returns -1 and leaves tab 3 current.
  EXPECT_EQ(-1, tabs.SetCurSel(4)) << "no tab there";
  EXPECT_EQ(3, tabs.GetCurSel());
  EXPECT_TRUE(dlg_.TakeLog().empty()) << "the program's own changes notify nobody";

  ASSERT_TRUE(kt::ui::ClickTab(tabs, 1));
  EXPECT_EQ(1, tabs.GetCurSel());
  EXPECT_EQ(1, tabs.GetCurFocus());
  Log log = dlg_.TakeLog();
  // Keeps only the selection entries and drops any other notifications the click sends.
  std::erase_if(log, [](const std::string& e) { return e.find("sel") == std::string::npos; });
  EXPECT_EQ((Log{"1179:selchanging", "1179:selchange"}), log);

  // CControlsDlg answers TCN_SELCHANGING with this value; non-zero keeps tab 1 current, and no
  // TCN_SELCHANGE follows.
  dlg_.m_refuseTabChange = 1;
  ASSERT_TRUE(kt::ui::ClickTab(tabs, 2));
  EXPECT_EQ(1, tabs.GetCurSel()) << "a refused change keeps the old tab";
  EXPECT_EQ((Log{"1179:selchanging"}), dlg_.TakeLog());
  // Reset so that no later change is refused.
  dlg_.m_refuseTabChange = 0;

  char buffer[5];
  TCITEM item{};
  item.mask = TCIF_TEXT;
  item.pszText = buffer;
  // With room for 5 characters, 4 characters and the terminator fit, so "Moderator" reads back as
  // "Mode".
  item.cchTextMax = sizeof buffer;
  ASSERT_TRUE(tabs.GetItem(3, &item));
  EXPECT_STREQ("Mode", buffer) << "read into the caller's buffer, cut to fit";
  CRect first;
  CRect second;
  ASSERT_TRUE(tabs.GetItemRect(0, &first));
  ASSERT_TRUE(tabs.GetItemRect(1, &second));
  EXPECT_EQ(first.right, second.left);
  CRect area(0, 0, 300, 200);
  // FALSE turns the window rectangle into the display area below the tabs; TRUE turns it back, so
  // the round trip must give the original rectangle.
  tabs.AdjustRect(FALSE, &area);
  EXPECT_GT(area.top, first.bottom);
  tabs.AdjustRect(TRUE, &area);
  EXPECT_EQ(CRect(0, 0, 300, 200), area);
  // Tab 1 was current; deleting tab 0 moves it to index 0.
  ASSERT_TRUE(tabs.DeleteItem(0));
  EXPECT_EQ(0, tabs.GetCurSel()) << "the current tab moves with its item";
}

TEST_F(CommonControlsTest, ProgressRangesInBothFormsAndStepsThatStartOver) {
  CProgressCtrl& bar = dlg_.m_progress;
  // Starting from -1 shows that GetRange really wrote both values.
  int low = -1;
  int high = -1;
  bar.GetRange(low, high);
  EXPECT_EQ(0, low);
  EXPECT_EQ(100, high);
  // The 16-bit form as the console packs it: low in the low half, high in the high half.
  ::SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 40000));
  bar.GetRange(low, high);
  // 40000 does not fit a signed 16-bit half; it reads back as 40000, not as a negative number.
  EXPECT_EQ(40000, high) << "the halves are unsigned";
  // With range 0 to 3 and step 1, three steps give 1, 2, 3, and the fourth passes the top and
  // starts over at 1.
  bar.SetRange32(0, 3);
  bar.SetStep(1);
  std::vector<int> positions;
  for (int i = 0; i < 4; ++i) {
    bar.StepIt();
    positions.push_back(bar.GetPos());
  }
  EXPECT_EQ((std::vector<int>{1, 2, 3, 1}), positions) << "past the top it starts again from the first step";
  // SetPos returns the old position 1; 99 is clamped to the top, 3.
  EXPECT_EQ(1, bar.SetPos(99));
  EXPECT_EQ(3, bar.GetPos()) << "kept inside the range";
  // The new range goes past 16 bits. OffsetPos returns the old position 3, and 3 - 100 = -97 is
  // clamped to the bottom, -5.
  bar.SetRange32(-5, 70000);
  EXPECT_EQ(3, bar.OffsetPos(-100));
  EXPECT_EQ(-5, bar.GetPos());
}

TEST_F(CommonControlsTest, AnimationCallsAreRecorded) {
  CAnimateCtrl& clip = dlg_.m_animate;
  // The refused Play is still recorded: it is the first entry in the call log below.
  EXPECT_FALSE(clip.Play(0, 0xFFFF, static_cast<UINT>(-1))) << "nothing to play before a clip is open";
  EXPECT_TRUE(clip.Open(309));
  EXPECT_TRUE(clip.Play(0, 0xFFFF, static_cast<UINT>(-1)));
  EXPECT_TRUE(clip.IsPlaying());
  EXPECT_TRUE(clip.Stop());
  EXPECT_FALSE(clip.IsPlaying());
  kt::ui::AnimationState state;
  ASSERT_TRUE(kt::ui::GetAnimationState(clip, &state));
  EXPECT_EQ("#309", state.clip);
  // The log shows the 0xFFFF end and the -1 repeat count both as -1, and the clip opened by number
  // as "#309".
  EXPECT_EQ((Log{"play 0 -1 -1", "open #309", "play 0 -1 -1", "stop"}), state.calls);
  // The state is refused for a control that is not an animation.
  EXPECT_FALSE(kt::ui::GetAnimationState(dlg_.m_progress, &state));
}

// A dialog that answers tooltip requests for its controls, as the console does.
class CTipsDlg : public CControlsDlg {
 public:
  // m_asked counts the text requests that reach OnToolTipNotify, so the test can tell fixed texts
  // from texts asked for.
  CToolTipCtrl m_tips;
  int m_asked = 0;

 protected:
  BOOL OnInitDialog() override {
    CControlsDlg::OnInitDialog();
    m_tips.Create(this);
    // The check box gets a fixed text; the push button is added with none, so its text is asked
    // for through TTN_NEEDTEXT.
    m_tips.AddTool(GetDlgItem(IDC_CHECK), "Show the icon in the tray");
    m_tips.AddTool(GetDlgItem(IDC_PUSH));
    // Makes the dialog's other children ask for their texts too.
    EnableToolTips(TRUE);
    return TRUE;
  }
  afx_msg BOOL OnToolTipNotify(UINT, NMHDR* pNMHDR, LRESULT*) {
    auto* tip = reinterpret_cast<TOOLTIPTEXT*>(pNMHDR);
    ++m_asked;
    UINT_PTR id = pNMHDR->idFrom;
    // When the tool is identified by its window, idFrom holds the HWND, which is turned into the
    // control id; an id of 0 is left unanswered.
    if (tip->uFlags & TTF_IDISHWND) id = static_cast<UINT_PTR>(::GetDlgCtrlID(reinterpret_cast<HWND>(id)));
    if (id == 0) return FALSE;
    std::string text;
    if (id == IDC_PUSH) text = "Add a party";
    if (id == IDC_QUICKDIAL) text = std::string(100, 'x');  // longer than the buffer
    // The copy is limited to one less than szText and then terminated, so the 100 x's arrive as
    // 79, and an id with no text here, such as the label, shows an empty string.
    std::strncpy(tip->szText, text.c_str(), sizeof tip->szText - 1);
    tip->szText[sizeof tip->szText - 1] = '\0';
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTipsDlg, CControlsDlg)
ON_NOTIFY_EX(TTN_NEEDTEXT, 0, &CTipsDlg::OnToolTipNotify)
END_MESSAGE_MAP()

TEST_F(CommonControlsTest, TooltipsShowFixedTextsOrAskTheWindowForThem) {
  CTipsDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_CONTROLS));
  dlg.ShowWindow(SW_SHOW);
  // The two tools are the ones added in OnInitDialog.
  EXPECT_EQ(2, dlg.m_tips.GetToolCount());
  EXPECT_EQ("Show the icon in the tray", kt::ui::HoverToolTip(::GetDlgItem(dlg, IDC_CHECK)));
  EXPECT_EQ(0, dlg.m_asked);
  EXPECT_EQ("Add a party", kt::ui::HoverToolTip(::GetDlgItem(dlg, IDC_PUSH)));
  EXPECT_EQ(1, dlg.m_asked);
  // With a fixed text set, a later hover over the push button no longer asks, so m_asked rises
  // from 1 to 3 only through the quick-dial box and the label.
  dlg.m_tips.UpdateTipText("Click to add 555-123-4567 to your conference", dlg.GetDlgItem(IDC_PUSH));
  std::string text;
  dlg.m_tips.GetText(text, dlg.GetDlgItem(IDC_PUSH));
  EXPECT_EQ("Click to add 555-123-4567 to your conference", text);
  EXPECT_EQ(text, kt::ui::HoverToolTip(::GetDlgItem(dlg, IDC_PUSH)));

  // Every other child is a tool of the window's own tooltips.
  EXPECT_EQ(std::string(79, 'x'), kt::ui::HoverToolTip(::GetDlgItem(dlg, IDC_QUICKDIAL)));
  EXPECT_EQ("", kt::ui::HoverToolTip(::GetDlgItem(dlg, IDC_LABEL)));
  EXPECT_EQ(3, dlg.m_asked);
  dlg.m_tips.Activate(FALSE);
  // Deactivating m_tips leaves the check box, whose text is fixed, with nothing to show.
  EXPECT_EQ("", kt::ui::HoverToolTip(::GetDlgItem(dlg, IDC_CHECK))) << "an inactive tooltip shows nothing";
  dlg.DestroyWindow();
}

}  // namespace
}  // namespace ctltest
