// The conference panel's button operations, button sets and button rule.
#include <gtest/gtest.h>

#include "panel_fixture.h"

using namespace kt::console;

TEST_F(PanelTest, StartsWithStartShownAndEveryCallButtonDisabled) {
  RunPanel([&](CTessarovalDlg&, CDialout& panel) {
    EXPECT_EQ(&panel, ThePanel());
    EXPECT_TRUE(Visible(IDC_START));
    EXPECT_FALSE(Visible(IDC_DIAL));
    EXPECT_FALSE(Visible(IDC_CANCEL_DIAL));
    EXPECT_TRUE(Visible(IDC_RECORD));
    EXPECT_FALSE(Visible(IDC_STOP_RECORD));
    for (UINT id : {IDC_START, IDC_DIAL, IDC_DROP, IDC_REMOVE, IDC_MUTE, IDC_HOLD, IDC_RECORD}) {
      EXPECT_FALSE(Enabled(id)) << id;
    }
    EXPECT_FALSE(Visible(IDC_REMOVE_ALL));
  });
  EXPECT_EQ(nullptr, ThePanel());
}
