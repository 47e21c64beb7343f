// The band object in its site: toolbar, size, focus, the browser's events
// and their end when the site goes.
#include <filesystem>
#include <utility>
#include <vector>

#include "band_fixture.h"
#include "client_probe_run.h"
#include "win32/owner_draw.h"

namespace {

TEST_F(BandTest, WithoutASiteTheBandHasNoWindowAndNoSite) {
  // The output starts at a non-null value, so the check proves that GetWindow writes null rather
  // than leaving the pointer untouched. The same holds for the site pointer below.
  HWND window = reinterpret_cast<HWND>(1);
  EXPECT_EQ(S_OK, band_->GetWindow(&window));
  EXPECT_EQ(nullptr, window);
  void* site = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_FAIL, band_->GetSite(IID_IInputObjectSite, &site));
  EXPECT_EQ(nullptr, site);
  // Before any site exists, GetBandInfo answers S_OK even when given a null DESKBANDINFO pointer.
  EXPECT_EQ(S_OK, band_->GetBandInfo(7, DBIF_VIEWMODE_NORMAL, nullptr));
  EXPECT_EQ(S_FALSE, band_->IsDirty());
  CLSID clsid{};
  EXPECT_EQ(S_OK, band_->GetClassID(&clsid));
  EXPECT_EQ(CLSID_ZoralPluginObj, clsid);
}

TEST_F(BandTest, ASiteGivesTheToolbarItsButtonsAndTheBandItsSize) {
  // Site(), from the fixture, gives the band a TestSite on area_ and browser_. That creates the
  // toolbar.
  Site();
  HWND window = nullptr;
  ASSERT_EQ(S_OK, band_->GetWindow(&window));
  // The band's window is the toolbar itself. Its parent is the reflector window, and the
  // reflector's parent is the site's window, area_.
  ASSERT_EQ(Toolbar().m_hWnd, window);
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  EXPECT_STREQ("ZoralToolbarCtrl", name);
  GetClassNameA(GetParent(window), name, sizeof name);
  EXPECT_STREQ("ZoralToolbarReflectorCtrl", name);
  EXPECT_EQ(area_, GetParent(GetParent(window)));

  // Product button, separator, combo slot, Dial, separator, Options, separator, check button.
  ASSERT_EQ(8, SendMessageA(window, TB_BUTTONCOUNT, 0, 0));
  const int commands[] = {ID_PRODUCT, 0, ID_COMBO_SLOT, ID_DIAL, 0, ID_OPTIONS, 0, ID_SHOWHIDE};
  LONG width = 0;
  // Adds up the widths of all eight items, separators included. The band's reported actual width
  // below must equal this sum.
  for (int i = 0; i < 8; ++i) {
    TBBUTTON b{};
    SendMessageA(window, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
    // Separators have command 0, so only real buttons are checked by id.
    if (commands[i] != 0) {
      EXPECT_EQ(commands[i], b.idCommand) << i;
    }
    RECT r{};
    SendMessageA(window, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    width += r.right - r.left;
  }
  RECT slot{};
  SendMessageA(window, TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&slot));
  // The combo slot is a separator widened to 200 pixels, and the combo box sits over it.
  EXPECT_EQ(200, slot.right - slot.left);
  // With no stored setting, the check button starts unchecked, which means linking is off.
  EXPECT_EQ(FALSE, SendMessageA(window, TB_ISBUTTONCHECKED, ID_SHOWHIDE, 0));

  DESKBANDINFO info{};
  // Every field is requested, DBIM_BKCOLOR included. The band clears that bit in the mask it
  // returns, so the host keeps its own background.
  info.dwMask = DBIM_MINSIZE | DBIM_MAXSIZE | DBIM_INTEGRAL | DBIM_ACTUAL | DBIM_BKCOLOR | DBIM_MODEFLAGS;
  ASSERT_EQ(S_OK, band_->GetBandInfo(1, DBIF_VIEWMODE_NORMAL, &info));
  EXPECT_EQ(20, info.ptMinSize.x);
  EXPECT_EQ(22, info.ptMinSize.y);
  // A maximum height of -1 means the band's height has no upper limit.
  EXPECT_EQ(-1, info.ptMaxSize.y);
  // The actual width is the sum of the toolbar items. Adding or widening a button therefore
  // changes the size the band reports.
  EXPECT_EQ(width, info.ptActual.x);
  EXPECT_EQ(22, info.ptActual.y);
  EXPECT_EQ(0u, info.dwMask & DBIM_BKCOLOR);
  EXPECT_EQ(0x188u, info.dwModeFlags);

  // The combo box on its slot, focus reported to the site.
  ASSERT_NE(nullptr, Combo());
  // Activation puts the keyboard focus on the combo box, and HasFocusIO then answers S_OK. Pending
  // messages are run before the last report sent to the site's OnFocusChangeIS is read.
  EXPECT_EQ(S_OK, band_->UIActivateIO(TRUE, nullptr));
  EXPECT_EQ(Combo(), GetFocus());
  EXPECT_EQ(S_OK, band_->HasFocusIO());
  ui_.RunUntilIdle();
  ASSERT_FALSE(site_->focus_reports.empty());
  EXPECT_EQ(TRUE, site_->focus_reports.back());

  EXPECT_EQ(S_OK, band_->ShowDW(FALSE));
  // The check passes if either the window is not visible or its WS_VISIBLE style bit is cleared.
  EXPECT_FALSE(IsWindowVisible(window) && (GetWindowLongPtrA(window, GWL_STYLE) & WS_VISIBLE));
}

TEST_F(BandTest, ASiteWithoutTheBrowserIsRefused) {
  // SetSite needs two things: a window from IOleWindow::GetWindow and a browser from the
  // SWebBrowserApp service. A site lacking either one gets E_FAIL, and no sink is ever advised on
  // the browser.
  ComPtr<TestSite> bare = kt::com::Make<TestSite>(area_, nullptr);
  // TestSite derives from several COM interfaces. The static_cast chooses the IOleWindow base, so
  // the conversion to the parameter type is not ambiguous.
  EXPECT_EQ(E_FAIL, band_->SetSite(static_cast<IOleWindow*>(bare.Get())));
  ComPtr<TestSite> windowless = kt::com::Make<TestSite>(nullptr, browser_.Get());
  EXPECT_EQ(E_FAIL, band_->SetSite(static_cast<IOleWindow*>(windowless.Get())));
  EXPECT_EQ(0u, browser_->events.SinkCount());
}

TEST_F(BandTest, OnlyDialLinksAreInterceptedAndEachIsCancelled) {
  Site();
  // Each accepted site advises exactly one sink on DWebBrowserEvents2. Navigate returns true only
  // when that sink set Cancel in BeforeNavigate2.
  ASSERT_EQ(1u, browser_->events.SinkCount());
  const std::filesystem::path out = root_ / "requests.txt";
  // The probe collects the requests the band sends out. Requests() reads them back for the checks
  // below.
  ClientProbe client(1, out);
  // Ordinary navigations go on untouched, whatever they hold.
  EXPECT_FALSE(browser_->Navigate("http://example.com/?next=qvc://5551234567"));
  EXPECT_FALSE(browser_->Navigate("QVC://5551234567/"));
  EXPECT_FALSE(browser_->Navigate("about:blank"));
  EXPECT_TRUE(client.Requests().empty());
  // A dial link is dialled (every "/" removed) and cancelled; one too long only cancelled.
  EXPECT_TRUE(browser_->Navigate("qvc://555/123/4567/"));
  // Twenty-one digits is too long. That navigation is cancelled, but nothing is sent and nothing
  // is added to the history.
  EXPECT_TRUE(browser_->Navigate("qvc://123456789012345678901"));
  const std::vector<std::string> requests = client.Requests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("cmd=20 phone=5551234567 eid= sid= type=1 source=4 src=http://example.com/team size=2888",
            requests[0]);
  EXPECT_EQ((std::vector<std::string>{"555-123-4567"}), History());
}

TEST_F(BandTest, AnInvalidDialLinkIsReportedAndNotDialled) {
  Site();
  ui_.script().ExpectBox("Invalid Phone Number", "", IDOK);
  // Five digits fail the number check. The link is still cancelled, but the band shows a warning
  // box instead of dialling. The script answers that box with IDOK so the modal loop returns.
  EXPECT_TRUE(browser_->Navigate("qvc://12345/"));
  ASSERT_EQ(1u, ui_.script().Boxes().size());
  EXPECT_EQ(MB_ICONWARNING, ui_.script().Boxes()[0].type & MB_ICONMASK);
  EXPECT_TRUE(History().empty());
}

TEST_F(BandTest, TakingTheSiteAwayEndsTheEventConnection) {
  Site();
  ASSERT_EQ(1u, browser_->events.SinkCount());
  // SetSite(nullptr) unadvises the sink, clears Connected and drops the input site. After that, a
  // dial link navigates normally.
  EXPECT_EQ(S_OK, band_->SetSite(nullptr));
  EXPECT_EQ(0u, browser_->events.SinkCount());
  EXPECT_FALSE(band_->Connected());
  void* site = nullptr;
  EXPECT_EQ(E_FAIL, band_->GetSite(IID_IInputObjectSite, &site));
  // A dial link after that is not the band's any more.
  EXPECT_FALSE(browser_->Navigate("qvc://5551234567/"));
  // A new site connects again; the browser's quit ends it too.
  Site();
  EXPECT_EQ(1u, browser_->events.SinkCount());
  // A quit event from the browser ends the connection by itself, without any SetSite call.
  browser_->events.Fire(DISPID_ONQUIT);
  EXPECT_EQ(0u, browser_->events.SinkCount());
}

// A second site: with the browser service the band moves to the new browser;
// without it the band lets go of the old browser, and the toolbar with it (it
// kept a pointer to the released browser and used it on the next command).
TEST_F(BandTest, ASecondSiteMovesTheBandOrLeavesItWithoutABrowser) {
  Site();
  ComPtr<TestBrowser> second = kt::com::Make<TestBrowser>(frame_);
  {
    ComPtr<TestSite> site = kt::com::Make<TestSite>(area_, second.Get());
    // The test's reference to the second site is released as soon as this block ends. Everything
    // checked afterwards is the band's own state.
    ASSERT_EQ(S_OK, band_->SetSite(static_cast<IOleWindow*>(site.Get())));
  }
  // Moving to a site with a different browser unadvises the old browser and advises the new one.
  // The toolbar's browser pointer follows the move.
  EXPECT_EQ(0u, browser_->events.SinkCount());
  EXPECT_EQ(1u, second->events.SinkCount());
  EXPECT_EQ(second.Get(), Toolbar().Browser());
  // The check-button command scans the page, which reads the document once. The read goes only to
  // the browser the toolbar now holds.
  ClickButton(ID_SHOWHIDE);
  EXPECT_EQ(1, second->document_reads);
  EXPECT_EQ(0, browser_->document_reads);

  ComPtr<TestSite> without = kt::com::Make<TestSite>(area_, nullptr);
  // A site without the browser service is refused. The band still lets go of the previous browser:
  // its sink is gone and the toolbar's browser pointer is null.
  EXPECT_EQ(E_FAIL, band_->SetSite(static_cast<IOleWindow*>(without.Get())));
  EXPECT_EQ(0u, second->events.SinkCount());
  EXPECT_EQ(nullptr, Toolbar().Browser());
  // The band held the last reference: the toolbar's commands touch nothing of it.
  second->events.UnadviseAll();
  // Once the test's own reference is gone, the later clicks must not reach the released browser.
  // browser_ has no sink at this point, so its dial link is not cancelled.
  second.Reset();
  ClickButton(ID_SHOWHIDE);
  ClickButton(ID_SHOWHIDE);
  EXPECT_FALSE(browser_->Navigate("qvc://5551234567/"));

  // A site without focus reports is refused, but the toolbar and the
  // connection it made stay.
  ComPtr<TestSiteWithoutInput> no_input = kt::com::Make<TestSiteWithoutInput>(area_, browser_.Get());
  // This site has no IInputObjectSite, so it is refused with E_FAIL. The toolbar and the sink on
  // browser_ are made before the refusal and stay in place, but GetSite has nothing to return.
  EXPECT_EQ(E_FAIL, band_->SetSite(static_cast<IOleWindow*>(no_input.Get())));
  EXPECT_EQ(1u, browser_->events.SinkCount());
  EXPECT_EQ(browser_.Get(), Toolbar().Browser());
  void* site = nullptr;
  EXPECT_EQ(E_FAIL, band_->GetSite(IID_IInputObjectSite, &site));
  EXPECT_EQ(nullptr, site);
}

// A fresh navigation's own download does not scan the page (its document
// completing does); a download without a navigation (a reload) does.
TEST_F(BandTest, ADownloadScansThePageOnlyWhenNoNavigationIsUnderWay) {
  Site();
  // An ordinary navigation marks one as under way, so the download that follows does not scan.
  // DocumentComplete scans once. A later download with no navigation pending scans again, bringing
  // the reads to two.
  EXPECT_FALSE(browser_->Navigate("http://example.com/next"));
  browser_->events.Fire(DISPID_DOWNLOADCOMPLETE);
  EXPECT_EQ(0, browser_->document_reads);
  browser_->events.Fire(DISPID_DOCUMENTCOMPLETE);
  EXPECT_EQ(1, browser_->document_reads);
  browser_->events.Fire(DISPID_DOWNLOADCOMPLETE);
  EXPECT_EQ(2, browser_->document_reads);
}

}  // namespace

namespace {

TEST_F(BandTest, StoredSettingsAreReadWhenTheToolbarIsMade) {
  MakePluginKey();
  // Any non-zero linking value is taken as on. The toolbar normalises it, so 7 is written back as
  // 1.
  WritePluginDword(kEnableLinkingValue, 7);
  WritePluginDword(kShowUnderlineValue, 0);
  WritePluginDword(kWarnBeforeDialValue, 1);
  WritePluginDword(kMaxHistoryCountValue, 10);
  WritePluginString(kLinkColorValue, "12ab34");
  Site();
  EXPECT_TRUE(Toolbar().EnableLinking());
  EXPECT_EQ(1u, ReadPluginDword(kEnableLinkingValue));  // written back as 1
  EXPECT_FALSE(Toolbar().ShowUnderline());
  EXPECT_TRUE(Toolbar().WarnBeforeDial());
  // A stored maximum of 10 replaces the default history size of 20.
  EXPECT_EQ(10, Toolbar().ComboBox().MaxHistoryCount());
  EXPECT_EQ("12ab34", Toolbar().LinkColor());
  // With linking stored as on, the check button starts out checked.
  EXPECT_EQ(TRUE, SendMessageA(Toolbar().m_hWnd, TB_ISBUTTONCHECKED, ID_SHOWHIDE, 0));
}

TEST_F(BandTest, ALinkColourOtherThanSixHexDigitsIsNotTaken) {
  // Any value that is not exactly six hex digits leaves LinkColor empty. "12345" has five digits,
  // "1234567" has seven, and "12345G" contains a G. The accepted "12ab34" shows that lower-case
  // hex is taken.
  for (const char* color : {"red;x:y", "12345", "1234567", "12345G"}) {
    // Each colour runs on a fresh fixture, with TearDown, RenewRoot and SetUp called by hand. The
    // registry and the band therefore start empty for every value.
    TearDown();
    RenewRoot();
    SetUp();
    MakePluginKey();
    WritePluginString(kLinkColorValue, color);
    Site();
    EXPECT_EQ("", Toolbar().LinkColor()) << color;
  }
}

TEST_F(BandTest, NothingStoredGivesTheDefaultsAndNoValuesAreWritten) {
  Site();
  EXPECT_FALSE(Toolbar().EnableLinking());
  EXPECT_TRUE(Toolbar().ShowUnderline());
  EXPECT_EQ("", Toolbar().LinkColor());
  EXPECT_FALSE(Toolbar().WarnBeforeDial());
  EXPECT_EQ(20, Toolbar().ComboBox().MaxHistoryCount());
  // ReadPluginDword returns an optional. Only the history created the key, so the linking value
  // must still be absent rather than 0.
  EXPECT_EQ(0u, CZoralToolbarCtrl::ReadEnableHttpProt());
  // The history made the key; the settings stay unwritten until changed.
  EXPECT_FALSE(ReadPluginDword(kEnableLinkingValue));
}

TEST_F(BandTest, TheCheckButtonWritesLinkingAtOnce) {
  Site();
  // Each click toggles EnableLinking and writes the new state at once: 1 after the first click, 0
  // after the second.
  ClickButton(ID_SHOWHIDE);
  EXPECT_TRUE(Toolbar().EnableLinking());
  EXPECT_EQ(1u, ReadPluginDword(kEnableLinkingValue));
  ClickButton(ID_SHOWHIDE);
  EXPECT_FALSE(Toolbar().EnableLinking());
  EXPECT_EQ(0u, ReadPluginDword(kEnableLinkingValue));
}

TEST_F(BandTest, TheProductMenuShowsUnderTheButtonAndItsItemsAct) {
  SetMachineString("AppCompanyURL", "https://example.com/company");
  // The company address is read when the toolbar is created. The band is therefore made anew after
  // the machine string is set.
  band_ = kt::com::Make<CZoralPluginObj>();  // the toolbar reads the address when it is made
  Site();
  // The queued pick makes the popup return ID_MENU_ABOUT as soon as it is shown.
  kt::ui::QueuePopupPick(ID_MENU_ABOUT);
  ClickButton(ID_PRODUCT);
  const std::vector<kt::ui::ShownPopup> shown = kt::ui::ShownPopups();
  ASSERT_EQ(1u, shown.size());
  RECT button{};
  SendMessageA(Toolbar().m_hWnd, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&button));
  // Button 0 is the product button. Its rectangle is mapped to screen co-ordinates, and the popup
  // must open at its bottom-left corner.
  MapWindowPoints(Toolbar().m_hWnd, nullptr, reinterpret_cast<POINT*>(&button), 2);
  EXPECT_EQ(button.left, shown[0].at.x);
  EXPECT_EQ(button.bottom, shown[0].at.y);
  // The About item opens the company address in a new window, with navOpenInNewWindow and
  // navNoHistory as flags.
  EXPECT_EQ((std::vector<std::string>{"https://example.com/company"}), browser_->navigations);
  EXPECT_EQ(navOpenInNewWindow | navNoHistory, browser_->navigate_flags);
  // Hovering an item puts its status text into the browser's status bar.
  SendMessageA(Toolbar().m_hWnd, WM_MENUSELECT, MAKEWPARAM(ID_MENU_OPTIONS, 0), 0);
  EXPECT_EQ("Options", browser_->status);
  SendMessageA(Toolbar().m_hWnd, WM_MENUSELECT, MAKEWPARAM(ID_MENU_ABOUT, 0), 0);
  EXPECT_EQ("About", browser_->status);
  SendMessageA(Toolbar().m_hWnd, WM_MENUSELECT, MAKEWPARAM(ID_MENU_LAUNCH, 0), 0);
  // Selecting ID_MENU_LAUNCH leaves the status text unchanged, so it still reads "About".
  EXPECT_EQ("About", browser_->status);
}

}  // namespace

namespace {

// A child of the reflector that records the messages it gets and answers with their number.
std::vector<UINT> g_child_messages;
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  // Every message at or above kOcmBase is a reflected one. It is recorded and answered with its
  // own number, so the test can see that the reflector passes the child's result back up.
  if (msg >= CZoralToolbarCtrl::kOcmBase) {
    g_child_messages.push_back(msg);
    return static_cast<LRESULT>(msg);
  }
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

TEST_F(BandTest, TheReflectorSendsEveryChildNotificationBackToItsChild) {
  Site();
  HWND reflector = GetParent(Toolbar().m_hWnd);
  WNDCLASSA wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = "KtTestReflectedChild";
  RegisterClassA(&wc);
  constexpr int kChildId = 77;
  HWND child = CreateWindowExA(0, "KtTestReflectedChild", "", WS_CHILD, 0, 0, 10, 10, reflector,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kChildId)), nullptr, nullptr);
  ASSERT_NE(nullptr, child);
  const LPARAM from = reinterpret_cast<LPARAM>(child);
  NMHDR header{child, kChildId, 0};
  DRAWITEMSTRUCT draw{};
  draw.CtlID = kChildId;
  draw.hwndItem = child;
  MEASUREITEMSTRUCT measure{};
  measure.CtlID = kChildId;
  struct Case {
    UINT msg;
    WPARAM wparam;
    LPARAM lparam;
  };
  // These cases cover each way a message can name its sender: a handle in lParam, the NMHDR for
  // WM_NOTIFY, the control id in wParam, and for WM_PARENTNOTIFY the child id in wParam's high
  // word. WM_COMPAREITEM and WM_DELETEITEM carry no structure at all.
  const Case cases[] = {
      {WM_COMMAND, MAKEWPARAM(kChildId, 0), from},
      {WM_NOTIFY, kChildId, reinterpret_cast<LPARAM>(&header)},
      {WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, kChildId), from},
      {WM_PARENTNOTIFY, MAKEWPARAM(WM_LBUTTONDOWN, kChildId), MAKELPARAM(1, 1)},
      {WM_DRAWITEM, kChildId, reinterpret_cast<LPARAM>(&draw)},
      {WM_MEASUREITEM, kChildId, reinterpret_cast<LPARAM>(&measure)},
      {WM_COMPAREITEM, kChildId, 0},
      {WM_DELETEITEM, kChildId, 0},
      {WM_VKEYTOITEM, 0, from},
      {WM_CHARTOITEM, 0, from},
      {WM_HSCROLL, 0, from},
      {WM_VSCROLL, 0, from},
      {WM_CTLCOLOREDIT, 0, from},
      {WM_CTLCOLORSTATIC, 0, from},
  };
  for (const Case& c : cases) {
    g_child_messages.clear();
    const LRESULT result = SendMessageA(reflector, c.msg, c.wparam, c.lparam);
    // Each notification must reach the child exactly once, with 0x2000 added to its number. The
    // reflector must return the child's answer unchanged.
    EXPECT_EQ((std::vector<UINT>{c.msg + 0x2000}), g_child_messages) << std::hex << c.msg;
    EXPECT_EQ(static_cast<LRESULT>(c.msg + 0x2000), result) << std::hex << c.msg;
  }
  // A menu's command has no sending child: the toolbar class handles it.
  g_child_messages.clear();
  // A WM_COMMAND whose lParam is 0 comes from a menu or an accelerator, so there is no child to
  // reflect it to.
  SendMessageA(reflector, WM_COMMAND, MAKEWPARAM(kChildId, 0), 0);
  EXPECT_TRUE(g_child_messages.empty());
  DestroyWindow(child);
}

TEST_F(BandTest, ButtonTipsAreTheirCommandsStrings) {
  Site();
  const std::pair<UINT, const char*> tips[] = {{ID_PRODUCT, "Tessaroval Zentrimax Plugin"},
                                               {ID_DIAL, "Dial"},
                                               {ID_OPTIONS, "Options"},
                                               {ID_SHOWHIDE, "Show/Hide Phone Numbers"},
                                               {ID_MENU_LAUNCH, nullptr}};
  for (const auto& [id, text] : tips) {
    NMTTDISPINFOA info{};
    // The toolbar answers TTN_NEEDTEXTA using hdr.idFrom as the command id. A command without a
    // string, such as ID_MENU_LAUNCH, leaves lpszText null.
    info.hdr = NMHDR{nullptr, id, TTN_NEEDTEXTA};
    SendMessageA(Toolbar().m_hWnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    if (text) {
      ASSERT_NE(nullptr, info.lpszText) << id;
      EXPECT_STREQ(text, info.lpszText) << id;
    } else {
      EXPECT_EQ(nullptr, info.lpszText) << id;
    }
  }
}

}  // namespace

namespace {

std::vector<UINT> g_rebar_commands;
LRESULT CALLBACK RebarOwnProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  // Records the command id of every WM_COMMAND that reaches the ReBarWindow32 class's own
  // procedure.
  if (msg == WM_COMMAND) g_rebar_commands.push_back(LOWORD(wparam));
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

TEST_F(BandTest, TheBrowsersRebarTakesTheButtonCommandsUntilTheBandGoes) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = RebarOwnProc;
  wc.lpszClassName = "ReBarWindow32";
  RegisterClassA(&wc);
  // The rebar lies below a plain child of the browser's window.
  HWND holder = CreateWindowExA(0, "KtTestBrowserFrame", "", WS_CHILD, 0, 0, 800, 30, frame_, nullptr,
                                nullptr, nullptr);
  // The rebar sits two levels below frame_, under an ordinary child window. The band has to search
  // below the frame's direct children to find it.
  HWND rebar =
      CreateWindowExA(0, "ReBarWindow32", "", WS_CHILD, 0, 0, 800, 30, holder, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, rebar);
  const LONG_PTR own_proc = GetWindowLongPtrA(rebar, GWLP_WNDPROC);
  Site();
  // Site() subclasses the rebar, which replaces its window procedure.
  EXPECT_NE(own_proc, GetWindowLongPtrA(rebar, GWLP_WNDPROC));
  g_rebar_commands.clear();
  // The check button's command from the rebar acts as from the toolbar (the button is unchecked).
  SendMessageA(rebar, WM_COMMAND, MAKEWPARAM(ID_SHOWHIDE, 0), 0);
  // Sent straight to the rebar, the check button's command writes linking as 0, matching the
  // unchecked button.
  EXPECT_EQ(0u, ReadPluginDword(kEnableLinkingValue));
  // Any other command is the rebar's own.
  SendMessageA(rebar, WM_COMMAND, MAKEWPARAM(4242, 0), 0);
  // Only 4242 was recorded. The band's procedure kept ID_SHOWHIDE for itself and passed every
  // other command on to the rebar's procedure.
  EXPECT_EQ((std::vector<UINT>{4242}), g_rebar_commands);
  // The band gone, the rebar has its own procedure back.
  EXPECT_EQ(S_OK, band_->SetSite(nullptr));
  band_.Reset();
  // The original procedure is back only after the band is unsited and its last reference released.
  // From then on, ID_SHOWHIDE reaches the rebar's own procedure.
  EXPECT_EQ(own_proc, GetWindowLongPtrA(rebar, GWLP_WNDPROC));
  g_rebar_commands.clear();
  SendMessageA(rebar, WM_COMMAND, MAKEWPARAM(ID_SHOWHIDE, 0), 0);
  EXPECT_EQ((std::vector<UINT>{static_cast<UINT>(ID_SHOWHIDE)}), g_rebar_commands);
  DestroyWindow(holder);
}

}  // namespace

namespace {

TEST_F(BandTest, TheToolbarsButtonsHaveTheirImagesTextsAndStyles) {
  Site();
  HWND toolbar = Toolbar().m_hWnd;
  EXPECT_EQ(0xE800, GetWindowLongPtrA(toolbar, GWLP_ID));
  const LONG_PTR style = GetWindowLongPtrA(toolbar, GWL_STYLE);
  // The style is compared under a mask. Extra bits do not fail the check, but every listed bit
  // must be set.
  EXPECT_EQ(0x5601894Du | TBSTYLE_LIST, static_cast<DWORD>(style) & (0x5601894Du | TBSTYLE_LIST));
  EXPECT_EQ(TBSTYLE_EX_DRAWDDARROWS | TBSTYLE_EX_MIXEDBUTTONS,
            static_cast<DWORD>(SendMessageA(toolbar, TB_GETEXTENDEDSTYLE, 0, 0)));
  struct Button {
    int command;
    int image;
    BYTE style;
    INT_PTR text;
  };
  constexpr BYTE kText = BTNS_AUTOSIZE | BTNS_SHOWTEXT;
  const Button expected[] = {
      {ID_PRODUCT, 0, kText | BTNS_WHOLEDROPDOWN, 0},
      {0, 0, BTNS_SEP, 0},
      {ID_COMBO_SLOT, 0, BTNS_SEP, 0},  // 200 pixels wide (checked with the band's size)
      {ID_DIAL, I_IMAGENONE, kText, 2},
      {0, 0, BTNS_SEP, 0},
      {ID_OPTIONS, 3, kText, 3},
      {0, 0, BTNS_SEP, 0},
      {ID_SHOWHIDE, 4, BTNS_CHECK | BTNS_AUTOSIZE, 4},  // a text index that does not exist: no text
  };
  for (int i = 0; i < 8; ++i) {
    TBBUTTON b{};
    ASSERT_TRUE(SendMessageA(toolbar, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b)));
    EXPECT_EQ(expected[i].style, b.fsStyle) << i;
    EXPECT_EQ(expected[i].command, b.idCommand) << i;
    // Separators are checked only for style and command. Buttons are also checked for image,
    // string index and the enabled state.
    if (expected[i].style == BTNS_SEP) continue;
    EXPECT_EQ(expected[i].image, b.iBitmap) << i;
    EXPECT_EQ(expected[i].text, b.iString) << i;
    EXPECT_TRUE(b.fsState & TBSTATE_ENABLED) << i;
  }
}

}  // namespace
