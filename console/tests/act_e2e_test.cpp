// The ACT! import and call note against the real act program, reached over
// the wire as the installed client reaches it; ACT! unreachable, and ACT!
// killed in the middle of an import.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "act/dispids.h"
#include "act_host/host.h"
#include "act_program.h"
#include "act_spy.h"
#include "com/classes.h"
#include "panel_fixture.h"
#include "win32/registry.h"

namespace {

namespace dispid = kt::act::dispid;

class ActEndToEndTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    ActProgram installer;
    installer.Start({"--register"});
    ASSERT_EQ(0, installer.Stop());
  }
  void TearDown() override {
    act_.Kill();
    PanelTest::TearDown();
  }
  bool StartAct(const std::string& root = {}) {
    return act_.Start({"--store", (root_ / "act.sqlite").string()}, root);
  }

  ActProgram act_;
};

TEST_F(ActEndToEndTest, ImportAndCallNoteOverTheWire) {
  ASSERT_TRUE(StartAct());
  const std::string ann = act_.Command("contact 26=Ann 25=Acme 35=2125550100 200=ann@example.com");
  ASSERT_EQ(12u, ann.size());
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    panel.LoadActContacts();
    ASSERT_EQ(1, parties().GetCount());
    EXPECT_EQ(0, parties().GetSelectedRow());
    main.m_settings.m_nDefaultContactMgr = 1;
    parties().SetStartSecs(0, 75);
    panel.WriteActCallNote(0, 1);
  });
  EXPECT_NE(std::string::npos,
            act_.Dump().find(" contact=" + ann +
                             " kind=1\n  26=\"[Tessaroval Desktop / Call Duration: 00:01:15]\\r\\n\\r\\n"
                             "DETAILS:\\r\\nCall made to: 2125550100\"\n"));
  EXPECT_NE(std::string::npos, Log().find("Successfully added contact to call list [Ann | Acme]"));
}

TEST_F(ActEndToEndTest, UnreachableActImportsNothingAndDoesNotHang) {
  // A program act runs, but serves its classes to another user session (its
  // own root): the client's creation fails and nothing is imported.
  const std::filesystem::path elsewhere = root_ / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  ASSERT_TRUE(StartAct(elsewhere.string()));
  act_.Command("contact 26=Ann 25=Acme 35=2125550100");
  const auto started = std::chrono::steady_clock::now();
  RunPanel([&](CTessarovalDlg&, CDialout& panel) {
    panel.LoadActContacts();
    EXPECT_EQ(0, parties().GetCount());
  });
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  EXPECT_NE(std::string::npos, Log().find("ACT! did not answer (error 0x")) << "the failure is not logged";
  // Not running at all: the same.
  act_.Stop();
  RunPanel([&](CTessarovalDlg&, CDialout& panel) {
    panel.LoadActContacts();
    EXPECT_EQ(0, parties().GetCount());
  });
}

TEST_F(ActEndToEndTest, ActKilledInTheMiddleOfAnImport) {
  ASSERT_TRUE(StartAct());
  std::string ids;
  for (int i = 0; i < 4; ++i) {
    ids += " " + act_.Command("contact 26=P" + std::to_string(i) + " 35=21255501" + std::to_string(20 + i));
  }
  act_.Command("view list");
  ASSERT_EQ("ok", act_.Command("select list" + ids));
  // The client reaches the real program through a spy, which kills the
  // program as the second contact's fields are read. The spy answers the
  // ProgID in this process; the program's class stays registered by CLSID.
  kt::registry::AllowMachineWrites(true);
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteTree(HKEY_CLASSES_ROOT, kt::act::kAppObjectProgId));
  auto log = std::make_shared<ActCallLog>();
  int fields = 0;
  log->before = [&](DISPID id) {
    if (id == dispid::kListField && ++fields == 14) act_.Kill();
  };
  kt::com::ClassRegistration spy = kt::com::RegisterProcessClass(
      {kt::com::Guid("{3A1F0C55-7E2B-4D8A-9B61-52C4E0D7A913}"), kt::act::kAppObjectProgId,
       [log](REFIID riid, void** ppv) -> HRESULT {
         ComPtr<IDispatch> app;
         const HRESULT hr = CoCreateInstance(kt::act_host::kAppObjectClsid, nullptr, CLSCTX_LOCAL_SERVER,
                                             IID_IDispatch, reinterpret_cast<void**>(app.GetAddressOf()));
         if (FAILED(hr)) return hr;
         return ActSpy::Wrap(app, log)->QueryInterface(riid, ppv);
       }});
  const auto started = std::chrono::steady_clock::now();
  RunPanel([&](CTessarovalDlg&, CDialout& panel) {
    panel.LoadActContacts();
    EXPECT_EQ(1, parties().GetCount());  // the first contact; nothing half read
  });
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  EXPECT_NE(std::string::npos, Log().find("ACT! did not answer a call (error 0x"));
}

}  // namespace
