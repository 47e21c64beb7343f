// ACT!'s current view onto the call list, against the ACT! host's objects:
// the contact view, a contact list (with the progress window past five
// rows), a task list, a group's contacts and activities, and the cases that
// import nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "act/dispids.h"
#include "act_panel_fixture.h"

namespace {

namespace dispid = kt::act::dispid;
using kt::console::GroupItem;

class ActImportTest : public ActPanelTest {
 protected:
  // The store's record of the call list's row.
  const GroupItem& ItemOfRow(int row) {
    return panel().Store().Item(panel().Store().FindByDataId(parties().GetDataId(row)));
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int row = 0; row < parties().GetCount(); ++row) {
      std::string name;
      parties().GetName(row, name);
      names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Contact(const std::string& name, const std::string& number = "2125550100") {
    return Script("contact 26=\"" + name + "\" 25=Acme 35=" + number);
  }
};

TEST_F(ActImportTest, ContactViewImportsTheShownContactAndSelectsItsRow) {
  Script("contact 26=Ann 25=Acme 35=\"(212) 555-0100\" 38=2125550111 200=ann.example.com");
  RunPanel([&](CTessarovalDlg&, CDialout& panel) {
    panel.LoadActContacts();
    ASSERT_EQ(1, parties().GetCount());
    EXPECT_EQ(0, parties().GetSelectedRow());  // the first row is selected too
    const GroupItem& item = ItemOfRow(0);
    EXPECT_EQ("Ann", item.name);
    EXPECT_EQ("2125550100", item.work1);
    EXPECT_EQ("2125550111", item.mobile);
    EXPECT_EQ("ann.example.com", item.email1);  // no "@": kept, but no default e-mail
    EXPECT_EQ("", item.defeml);
  });
  const std::string log = Log();
  EXPECT_NE(std::string::npos, log.find("Loading ACT contact info (if any)..."));
  EXPECT_NE(std::string::npos, log.find("User is viewing a contact item"));
  EXPECT_NE(std::string::npos, log.find("Successfully added contact to call list [Ann | Acme]"));
}

TEST_F(ActImportTest, ContactListOverFiveRowsShowsTheProgressWindow) {
  const struct {
    int rows;
    bool progress;
  } cases[] = {{5, false}, {6, true}};
  bool progress_seen = false;
  log_->before = [&](DISPID id) {
    if (id == dispid::kListField && ::FindWindowA(nullptr, "Adding selected ACT! contacts..."))
      progress_seen = true;
  };
  Script("view list");
  RunPanel([&](CTessarovalDlg&, CDialout& panel) {
    int imported = 0;
    for (const auto& c : cases) {
      progress_seen = false;
      std::string ids;
      for (int i = 0; i < c.rows; ++i) {
        ids += " " + Contact("P" + std::to_string(c.rows) + "-" + std::to_string(i),
                             "21255501" + std::to_string(10 + i));
      }
      ASSERT_EQ("ok", Script("lookup all"));
      ASSERT_EQ("ok", Script("select list" + ids));
      panel.LoadActContacts();
      imported += c.rows;
      EXPECT_EQ(imported, parties().GetCount()) << c.rows;
      EXPECT_EQ(c.progress, progress_seen) << c.rows;
      EXPECT_EQ(nullptr, ::FindWindowA(nullptr, "Adding selected ACT! contacts...")) << "the window is gone";
      EXPECT_EQ(1u, parties().GetSelectedCount()) << c.rows;
    }
  });
  EXPECT_NE(std::string::npos, Log().find("User is viewing contact listing"));
}

TEST_F(ActImportTest, AContactWithoutANumberIsRefusedAndTheImportGoesOn) {
  const std::string nobody = Script("contact 26=Nobody 25=Acme");
  const std::string bob = Contact("Bob", "2125550122");
  Script("view list");
  Script("select list " + nobody + " " + bob);
  ui().script().ExpectBox("Import Contacts",
                          "Nobody could not be added because they did not have a valid phone number.", IDOK);
  RunPanel([&](CTessarovalDlg&, CDialout& panel) {
    panel.LoadActContacts();
    EXPECT_EQ(std::vector<std::string>{"Bob"}, Names());
    EXPECT_EQ(0, parties().GetSelectedRow());
  });
  EXPECT_NE(std::string::npos, Log().find("Couldn't add contact to call list [Nobody | Acme]"));
}

// The list is sorted once, after the last contact (and before a box on the
// way), by name and then company: the party of the last contact is the one
// selected, wherever the sort put it (a row taken before the sort is not).
TEST_F(ActImportTest, TheLastContactsPartyIsSelectedWhereTheSortPutIt) {
  const std::string al_zeta = Script("contact 26=Al 25=Zeta 35=2125550123");
  const std::string nobody = Script("contact 26=Nobody 25=Acme");
  const std::string al_acme = Script("contact 26=Al 25=Acme 35=2125550124");
  Script("view list");
  Script("select list " + al_zeta + " " + nobody + " " + al_acme);
  ui().script().ExpectBox("Import Contacts",
                          "Nobody could not be added because they did not have a valid phone number.", IDOK);
  RunPanel([&](CTessarovalDlg&, CDialout& panel) {
    panel.LoadActContacts();
    ASSERT_EQ(2, parties().GetCount());
    EXPECT_EQ("Acme", std::string(parties().GetItemText(0, kt::console::kPartyCompany)));
    EXPECT_EQ("Zeta", std::string(parties().GetItemText(1, kt::console::kPartyCompany)));
    EXPECT_EQ(0, parties().GetSelectedRow());
    EXPECT_EQ(1u, parties().GetSelectedCount());
  });
}

TEST_F(ActImportTest, TasksOfTwoContactsImportBothAndShowTheTaskViewAgain) {
  const std::string ann = Contact("Ann");
  const std::string bob = Contact("Bob", "2125550122");
  Contact("Cy", "2125550133");
  const std::string a1 = Script("activity " + ann + " 27=Call");
  Script("activity " + bob + " 27=Visit");
  const std::string b2 = Script("activity " + bob + " 27=Write");
  Script("view tasks");
  Script("select tasks " + a1 + " " + b2);
  RunPanel([&](CTessarovalDlg&, CDialout& panel) {
    panel.LoadActContacts();
    EXPECT_EQ((std::vector<std::string>{"Ann", "Bob"}), Names());
  });
  // The contact list view had to be opened; the task view is shown again.
  EXPECT_EQ(1, log_->Count(dispid::kTaskView1107));
  EXPECT_EQ(kt::act_host::kTaskView, host().current_view);
  EXPECT_NE(std::string::npos, Log().find("User is viewing task list"));
}

TEST_F(ActImportTest, GroupTabsImportTheirSelection) {
  const std::string ann = Contact("Ann");
  const std::string bob = Contact("Bob", "2125550122");
  const std::string cy = Contact("Cy", "2125550133");
  const std::string bob_task = Script("activity " + bob + " 27=Visit");
  const std::string group = Script("group Board");
  Script("member " + group + " " + ann + " " + cy + " " + bob_task);
  Script("view groups");
  RunPanel([&](CTessarovalDlg&, CDialout& panel) {
    // The Contacts tab: each selected contact is read from the group's own list.
    Script("group-show " + group + " Contacts");
    Script("select group-contacts " + cy);
    panel.LoadActContacts();
    EXPECT_EQ(std::vector<std::string>{"Cy"}, Names());
    EXPECT_EQ(0, log_->Count(dispid::kLookUpIds));
    // The Activities tab: the contacts behind the selected activities.
    Script("group-show " + group + " Activities");
    Script("select group-activities " + bob_task);
    panel.LoadActContacts();
    EXPECT_EQ((std::vector<std::string>{"Bob", "Cy"}), Names());
    // Any other tab: nothing.
    Script("group-show " + group + " Notes");
    panel.LoadActContacts();
    EXPECT_EQ(2, parties().GetCount());
  });
  EXPECT_NE(std::string::npos, Log().find("User is viewing activities"));
}

TEST_F(ActImportTest, NothingImportedWithoutASelectionOrADatabase) {
  Contact("Ann");
  RunPanel([&](CTessarovalDlg&, CDialout& panel) {
    Script("view list");  // nothing selected
    panel.LoadActContacts();
    Script("view tasks");
    panel.LoadActContacts();
    Script("view contact");
    Script("unload");
    log_->calls.clear();
    panel.LoadActContacts();
    EXPECT_EQ(std::vector<DISPID>{dispid::kDatabaseLoaded}, log_->calls);
    EXPECT_EQ(0, parties().GetCount());
  });
}

}  // namespace
