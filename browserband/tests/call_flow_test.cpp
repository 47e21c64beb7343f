// The dial flows with their dialogs: a page link (DialNumber) and the Dial
// button, through the client or by the direct call request, with and without
// the confirmation and with the call settings stored or not.
#include <optional>

#include "CallSettings.h"
#include "band_fixture.h"
#include "client_probe_run.h"
#include "win32/controls.h"

namespace {

using kt::ui::DialogControlStep;

// What StartCall was given.
struct StartedCall {
  std::string server, own_number, extension, dial_number, pin;
  int reseller_id = 0;
};

class CallFlowTest : public BandTest {
 protected:
  void SetUp() override {
    BandTest::SetUp();
    Site();
    Toolbar().WatchStartCall(
        [this](const char* server, const char* own, const char* ext, const char* dial, const char* pin,
               int reseller) { started_ = StartedCall{server, own, ext, dial, pin, reseller}; });
    SetValue("ServerName", "calls.example.test");
    SetValue("ResellerId", "77");
  }
  static void SetValue(const char* name, const char* text) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, QV_PLUGIN_KEY, 0, KEY_SET_VALUE, &key));
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                  static_cast<DWORD>(std::strlen(text) + 1));
    RegCloseKey(key);
  }
  void StoreSettings() {
    WritePluginString(kAuthCodeValue, "4321");
    WritePluginString(kModPhone1Value, "2125550100");
  }
  // The PIN dialog answered with a valid PIN.
  void AnswerPin() {
    ui_.script().OnModal(IDD_PIN, [this](HWND) { opened_.push_back(IDD_PIN); });
    ui_.script().OnModal(IDD_PIN, DialogControlStep("set", IDC_PIN, "4321"));
    ui_.script().OnModal(IDD_PIN, DialogControlStep("set", IDC_PIN_AGAIN, "4321"));
    ui_.script().OnModal(IDD_PIN, DialogControlStep("click", IDOK, ""));
  }
  // The set-up dialog: what it offers, then the own number (and the number
  // to dial when `dial` is given) entered and OK.
  void AnswerSetUp(std::string offered_own, std::string offered_dial, const char* dial = nullptr) {
    ui_.script().OnModal(IDD_CALLSETUP, [=, this](HWND dialog) {
      opened_.push_back(IDD_CALLSETUP);
      char own[32] = {};
      char number[32] = {};
      GetDlgItemTextA(dialog, IDC_OWN_NUMBER, own, sizeof own);
      GetDlgItemTextA(dialog, IDC_DIAL_NUMBER, number, sizeof number);
      EXPECT_EQ(offered_own, own);
      EXPECT_EQ(offered_dial, number);
    });
    if (dial) ui_.script().OnModal(IDD_CALLSETUP, DialogControlStep("set", IDC_DIAL_NUMBER, dial));
    ui_.script().OnModal(IDD_CALLSETUP, DialogControlStep("set", IDC_OWN_NUMBER, "212-555-0100"));
    ui_.script().OnModal(IDD_CALLSETUP, DialogControlStep("click", IDOK, ""));
  }
  void AnswerConfirm(int button) {
    ui_.script().OnModal(IDD_CONFIRMCALL, [this](HWND) { opened_.push_back(IDD_CONFIRMCALL); });
    ui_.script().OnModal(IDD_CONFIRMCALL, DialogControlStep("click", button, ""));
  }
  void DialTheButton(const char* text) {
    SetWindowTextA(Combo(), text);
    ClickButton(ID_DIAL);
  }

  std::vector<UINT> opened_;
  std::optional<StartedCall> started_;
};

TEST_F(CallFlowTest, TheDirectRouteAsksForWhatIsMissingAndConfirmsWhenWanted) {
  struct Case {
    const char* name;
    bool page_link;
    bool warn;
    bool stored;
    std::vector<UINT> dialogs;
    const char* edited_dial;  // typed into the set-up dialog's number to dial
    const char* dialled;
  };
  const Case cases[] = {
      // A page link hands on the current number: the text as received unless the set-up dialog confirmed it.
      {"link, settings stored", true, false, true, {}, nullptr, "(818) 555-1212"},
      {"link, nothing stored", true, false, false, {IDD_PIN, IDD_CALLSETUP}, nullptr, "8185551212"},
      {"link, confirm, stored", true, true, true, {IDD_CALLSETUP}, nullptr, "8185551212"},
      {"link, confirm, nothing stored",
       true,
       true,
       false,
       {IDD_PIN, IDD_CALLSETUP},
       "(212) 555-0199",
       "2125550199"},
      // The Dial button dials the digits, or what the set-up dialog confirmed.
      {"button, settings stored", false, false, true, {}, nullptr, "8185551212"},
      {"button, nothing stored", false, false, false, {IDD_PIN, IDD_CALLSETUP}, nullptr, "8185551212"},
      {"button, confirm, stored", false, true, true, {IDD_CALLSETUP}, "(212) 555-0199", "2125550199"},
      {"button, confirm, nothing stored",
       false,
       true,
       false,
       {IDD_PIN, IDD_CALLSETUP},
       nullptr,
       "8185551212"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {kAuthCodeValue, kModPhone1Value}) {
      HKEY key = nullptr;
      RegOpenKeyEx(HKEY_CURRENT_USER, QV_PLUGIN_KEY, 0, KEY_SET_VALUE, &key);
      RegDeleteValue(key, name);
      RegCloseKey(key);
    }
    if (c.stored) StoreSettings();
    Toolbar().SetEnableHttpProt(true);
    Toolbar().SetWarnBeforeDial(c.warn);
    opened_.clear();
    started_.reset();
    for (UINT id : c.dialogs) {
      if (id == IDD_PIN) AnswerPin();
      // The button's display copy is the text as typed (grouped only when it is 10 characters).
      if (id == IDD_CALLSETUP) {
        AnswerSetUp(c.stored ? "212-555-0100" : "", c.page_link ? "818-555-1212" : "1-818-555-1212",
                    c.edited_dial);
      }
    }
    if (c.page_link) {
      Toolbar().DialNumber("(818) 555-1212");
    } else {
      DialTheButton("1-818-555-1212");
    }
    EXPECT_EQ(c.dialogs, opened_);
    ASSERT_TRUE(started_.has_value());
    EXPECT_EQ("calls.example.test", started_->server);
    EXPECT_EQ("2125550100", started_->own_number);
    EXPECT_EQ(c.dialled, started_->dial_number);
    EXPECT_EQ("4321", started_->pin);
    EXPECT_EQ(77, started_->reseller_id);
    EXPECT_EQ(c.page_link ? "818-555-1212" : "1-818-555-1212", History().front());
  }
  EXPECT_TRUE(ui_.script().Boxes().empty());
}

TEST_F(CallFlowTest, ACancelledDialogStopsTheFlowWithoutACall) {
  Toolbar().SetEnableHttpProt(true);
  // The PIN dialog cancelled: nothing more, and a page link's number is not kept.
  ui_.script().OnModal(IDD_PIN, DialogControlStep("click", IDCANCEL, ""));
  Toolbar().SetWarnBeforeDial(true);
  Toolbar().DialNumber("818-555-1212");
  // The set-up dialog cancelled.
  StoreSettings();
  ui_.script().OnModal(IDD_CALLSETUP, DialogControlStep("click", IDCANCEL, ""));
  Toolbar().DialNumber("818-555-1212");
  EXPECT_TRUE(History().empty());
  // Without the confirmation the number is kept before the call is asked for.
  Toolbar().SetWarnBeforeDial(false);
  HKEY key = nullptr;
  RegOpenKeyEx(HKEY_CURRENT_USER, QV_PLUGIN_KEY, 0, KEY_SET_VALUE, &key);
  RegDeleteValue(key, kModPhone1Value);
  RegCloseKey(key);
  ui_.script().OnModal(IDD_CALLSETUP, DialogControlStep("click", IDCANCEL, ""));
  Toolbar().DialNumber("818-555-1212");
  EXPECT_EQ((std::vector<std::string>{"818-555-1212"}), History());
  EXPECT_FALSE(started_.has_value());
  EXPECT_TRUE(ui_.script().Boxes().empty());
}

TEST_F(CallFlowTest, TheClientRouteConfirmsWhenWantedAndHandsOnTheTextAsReceived) {
  browser_->location = "http://example.test/people.html";
  ClientProbe client(1, root_ / "requests.txt");
  // No confirmation wanted: straight to the client.
  Toolbar().DialNumber("(818) 555-1212");
  // Confirmation cancelled: no request, the history unchanged.
  Toolbar().SetWarnBeforeDial(true);
  AnswerConfirm(IDCANCEL);
  Toolbar().DialNumber("212.555.0100");
  // Confirmed.
  AnswerConfirm(IDOK);
  Toolbar().DialNumber("1-212-555-0101");
  EXPECT_EQ((std::vector<UINT>{IDD_CONFIRMCALL, IDD_CONFIRMCALL}), opened_);
  const std::vector<std::string> requests = client.Requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_NE(std::string::npos, requests[0].find("phone=(818) 555-1212 ")) << requests[0];
  EXPECT_NE(std::string::npos, requests[0].find("src=http://example.test/people.html ")) << requests[0];
  EXPECT_NE(std::string::npos, requests[1].find("phone=1-212-555-0101 ")) << requests[1];
  EXPECT_EQ((std::vector<std::string>{"212-555-0101", "818-555-1212"}), History());
  EXPECT_FALSE(started_.has_value());
}

TEST_F(CallFlowTest, AnInvalidLinkIsReportedAndNothingElseHappens) {
  Toolbar().SetEnableHttpProt(true);
  Toolbar().SetWarnBeforeDial(true);
  for (const char* text : {"555-1212", "1 011 234 5678", "818-555-12x2"}) {
    ui_.script().ExpectBox(
        "Invalid Phone Number",
        "You're attempting to dial an invalid phone number. \nPlease check the number and try again.", IDOK);
    Toolbar().DialNumber(text);
  }
  EXPECT_EQ(3u, ui_.script().Boxes().size());
  EXPECT_TRUE(History().empty());
  EXPECT_FALSE(started_.has_value());
}

}  // namespace
