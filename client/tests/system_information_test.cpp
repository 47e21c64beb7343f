// System Information and About in the real main window, opened by its menu
// commands after the start-up probes ran on a temporary installation.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "client/AboutDlg.h"
#include "client/SysInfoDlg.h"
#include "client/VersionProbes.h"
#include "main_window_fixture.h"
#include "ui/harness.h"

namespace {

using namespace kt::client;

// Fixture that starts the real main window with version probing, System Information and About
// wired to their actual dialogs, on a temporary installation under root_ and an operating system
// fixed to XP SP2.
class SystemInformationTest : public MainWindowTest {
 protected:
  // The base SetUp runs first so root_, parts_ and the UI harness exist before the dialog
  // resources are registered and the hooks are wired. The OS version is set last, before any test
  // calls Run, so the start-up probes read it.
  void SetUp() override {
    MainWindowTest::SetUp();
    RegisterSysInfoDlgResources();
    RegisterAboutDlgResources();
    std::filesystem::create_directories(root_ / "install");
    // The main window calls these parts_ hooks; probe_versions runs the real probes at start-up,
    // and the other two build the dialog on the stack and block in DoModal until the script closes
    // it.
    parts_.probe_versions = [](CTessarovalDlg& main) { ProbeVersions(main); };
    parts_.system_information = [](CTessarovalDlg& main) {
      SysInfoDlg dialog(main);
      dialog.DoModal();
    };
    // about_ points at the stack dialog only while it is modal, so an OnModal callback can reach
    // m_link; it is reset before the dialog is destroyed so nothing keeps a dangling pointer.
    parts_.about = [this](CTessarovalDlg& main) {
      CAboutDlg dialog(main);
      about_ = &dialog;
      dialog.DoModal();
      about_ = nullptr;
    };
    // XP Professional with Service Pack 2.
    kt::version::OsVersion xp;
    // NT platform, 5.1, build 2600 and the workstation product type together give the expected
    // text "Microsoft Windows XP Professional 5.1 (Build 2600: Service Pack 2)".
    xp.info.dwPlatformId = VER_PLATFORM_WIN32_NT;
    xp.info.dwMajorVersion = 5;
    xp.info.dwMinorVersion = 1;
    xp.info.dwBuildNumber = 2600;
    xp.info.wProductType = VER_NT_WORKSTATION;
    std::strcpy(xp.info.szCSDVersion, "Service Pack 2");
    kt::version::SetOsVersion(xp);
  }

  // Creates the parent folders, then writes `file` carrying a version note with the given string
  // pairs. The ASSERT leaves only Stamp on failure; the calling test keeps running but is marked
  // failed.
  void Stamp(const std::filesystem::path& file, std::vector<std::pair<std::string, std::string>> strings) {
    std::filesystem::create_directories(file.parent_path());
    kt::version::VersionNote note;
    note.strings = std::move(strings);
    ASSERT_EQ(0, kt::version::WriteFileWithVersion(file, note));
  }
  // An Outlook whose library carries `file_version`, found through App Paths.
  void InstallOutlook(const std::string& file_version) {
    // The library goes under root_/outlook, and the App Paths "Path" value names that folder with
    // a trailing slash, so the probe has to join the folder and the library name itself.
    Stamp(root_ / "outlook" / "outllib.dll", {{"FileVersion", file_version}});
    kt_test::PutRegistryText(HKEY_LOCAL_MACHINE, kOutlookAppPathKey, "Path",
                             (root_ / "outlook").string() + "/");
  }

  // The texts of System Information's labels by id, and which are visible,
  // read while it is open; then Close.
  struct Shown {
    std::string caption;
    std::map<int, std::string> texts;
    std::map<int, bool> visible;
    // For each child control, the element name and flag from the last matching skin call with that
    // control's id.
    std::map<int, std::pair<std::string, LONG>> skins;  // control id: element, flag
  };
  // The OnModal script is registered before the menu command because DoModal blocks inside
  // Command. Skin calls are cleared first, so only calls made after this point are inspected, and
  // the dialog is closed with IDOK once everything has been read.
  Shown OpenSystemInformation(CTessarovalDlg& main) {
    Shown shown;
    kt::skin::ClearSkinCalls();
    ui().script().OnModal(IDD_SYSINFO, [&](HWND dialog) {
      shown.caption = ui().Text(dialog);
      for (int id : std::initializer_list<int>{IDC_SYSINFO_OS, IDC_SYSINFO_CLIENT, IDC_SYSINFO_CLIENT_CAPTION,
                                               IDC_SYSINFO_ADDIN, IDC_SYSINFO_ADDIN_CAPTION,
                                               IDC_SYSINFO_OUTLOOK, IDC_SYSINFO_OUTLOOK_CAPTION,
                                               IDC_SYSINFO_ACT, IDC_SYSINFO_ACT_CAPTION, IDOK}) {
        shown.texts[id] = ui().Text(dialog, id);
        shown.visible[id] = ui().IsVisible(dialog, id);
      }
      for (const kt::skin::SkinCall& call : kt::skin::SkinCalls()) {
        // Only calls with dispid 21 and three arguments are kept: a window handle passed as a
        // long, an element name and a flag. Calls on other windows are ignored unless their parent
        // is this dialog.
        if (call.dispid != 21 || call.args.size() != 3) continue;
        const auto window = reinterpret_cast<HWND>(static_cast<std::intptr_t>(call.args[0].ToLong()));
        if (::GetParent(window) == dialog) {
          shown.skins[::GetDlgCtrlID(window)] = {call.args[1].ToAnsi(), call.args[2].ToLong()};
        }
      }
      // Clicking Close ends the modal loop, which lets Command below return with `shown` filled.
      EXPECT_TRUE(ui().Click(dialog, IDOK));
    });
    EXPECT_TRUE(ui().Command(main, ID_SYSINFO));
    return shown;
  }

  // Non-null only while CAboutDlg::DoModal is running; see the about hook in SetUp.
  CAboutDlg* about_ = nullptr;
};

// Everything found: the operating system, the client's and add-in's product
// versions, Outlook; ACT!'s pair stays hidden with "Not installed".
TEST_F(SystemInformationTest, ShowsWhatTheProbesFound) {
  // With AppName set, the captions are built from it; for example, "Zentra" yields "Zentra Desktop
  // Version:". Without it, they use "Tessaroval", as in the next test.
  Stamp(root_ / "install" / "tessaroval", {{"ProductVersion", "3.0.2"}});
  Stamp(root_ / "install" / "tessaroval.dll", {{"ProductVersion", "2.29.0012"}});
  InstallOutlook("11.0.5329.0");
  PutMachine("AppName", "Zentra");
  Run([&](CTessarovalDlg& main) {
    // The probes store their results on the main window before any dialog opens.
    EXPECT_EQ(VER_PLATFORM_WIN32_NT, static_cast<DWORD>(main.m_nPlatformId));
    EXPECT_EQ(5, main.m_nOsMajor);
    EXPECT_EQ(1, main.m_nOsMinor);
    EXPECT_STREQ("3.0.2", main.m_szClientVersion);
    // The client probe also copies the version it found into the VersionInfo setting, which About
    // later shows.
    EXPECT_STREQ("3.0.2", main.m_settings.m_szVersionInfo);

    const Shown shown = OpenSystemInformation(main);
    EXPECT_EQ("System Information", shown.caption);
    const std::map<int, std::string> expected = {
        {IDC_SYSINFO_OS, "Microsoft Windows XP Professional 5.1 (Build 2600: Service Pack 2)"},
        {IDC_SYSINFO_CLIENT, "3.0.2"},
        {IDC_SYSINFO_CLIENT_CAPTION, "Zentra Desktop Version:"},
        {IDC_SYSINFO_ADDIN, "2.29.0012"},
        {IDC_SYSINFO_ADDIN_CAPTION, "Zentra DLL Version:"},
        {IDC_SYSINFO_OUTLOOK, "Microsoft Outlook 2003 (11.0.5329.0) Beta"},
        {IDC_SYSINFO_OUTLOOK_CAPTION, "Outlook Version:"},
        {IDC_SYSINFO_ACT, "Not installed"},
        {IDC_SYSINFO_ACT_CAPTION, "ACT! Version:"},
        {IDOK, "Close"},
    };
    // ACT!'s text is still set to "Not installed"; the next lines check that its pair is hidden.
    EXPECT_EQ(expected, shown.texts);
    EXPECT_FALSE(shown.visible.at(IDC_SYSINFO_ACT));
    EXPECT_FALSE(shown.visible.at(IDC_SYSINFO_ACT_CAPTION));
    EXPECT_TRUE(shown.visible.at(IDC_SYSINFO_OUTLOOK));
    // Only the OS field has skin flag 1; every other value field gets 0. Captions and Close get no
    // skin call.
    const std::map<int, std::pair<std::string, LONG>> skins = {
        {IDC_SYSINFO_OS, {"EditLgt", 1}},    {IDC_SYSINFO_CLIENT, {"EditLgt", 0}},
        {IDC_SYSINFO_ADDIN, {"EditLgt", 0}}, {IDC_SYSINFO_OUTLOOK, {"EditLgt", 0}},
        {IDC_SYSINFO_ACT, {"EditLgt", 0}},
    };
    EXPECT_EQ(skins, shown.skins);
  });
  // Each probe also writes one log line, using the same texts the dialog shows.
  for (const char* line : {"Outlook version: Microsoft Outlook 2003 (11.0.5329.0) Beta",
                           "QV Addin version: 2.29.0012", "Act not installed",
                           "Operating system: Microsoft Windows XP Professional 5.1", "QV version: 3.0.2"}) {
    EXPECT_TRUE(Logged(line)) << line;
  }
}

// Without Outlook the add-in is not probed: "Not installed" for both, though
// the add-in setting holds a value; the client program without a version
// note is reported with the VersionInfo setting.
TEST_F(SystemInformationTest, WithoutOutlookTheAddinShowsNotInstalled) {
  // A file with no version note makes the client probe fall back to the VersionInfo setting, here
  // "3.0.7".
  std::ofstream(root_ / "install" / "tessaroval") << "a program without a version note";
  Stamp(root_ / "install" / "tessaroval.dll", {{"ProductVersion", "2.29.0012"}});
  PutMachine("VersionInfo", "3.0.7");
  // Without Outlook, VersionInfoAddin is ignored and the add-in stays empty even though the DLL
  // carries a version.
  PutMachine("VersionInfoAddin", "2.28");
  Run([&](CTessarovalDlg& main) {
    EXPECT_STREQ("", main.m_szAddinVersion);
    EXPECT_STREQ("3.0.7", main.m_szClientVersion);
    const Shown shown = OpenSystemInformation(main);
    EXPECT_EQ("3.0.7", shown.texts.at(IDC_SYSINFO_CLIENT));
    EXPECT_EQ("Not installed", shown.texts.at(IDC_SYSINFO_ADDIN));
    EXPECT_EQ("Not installed", shown.texts.at(IDC_SYSINFO_OUTLOOK));
    EXPECT_EQ("Tessaroval Desktop Version:", shown.texts.at(IDC_SYSINFO_CLIENT_CAPTION));
  });
  EXPECT_TRUE(Logged("Outlook not installed"));
  // The add-in probe is skipped entirely, so it writes no version line at all.
  EXPECT_FALSE(Logged("QV Addin version"));
  EXPECT_TRUE(Logged("QV version could not be determined from file; using registry value"));
  EXPECT_TRUE(Logged("QV version: 3.0.7"));
}

// About: the client's version (as the probe left VersionInfo) and the
// installation's company texts, the link opened by the shell, the logo
// painted near the top left; from the menu and from the system menu.
TEST_F(SystemInformationTest, AboutShowsTheCompanyTextsAndOpensTheLink) {
  Stamp(root_ / "install" / "tessaroval", {{"ProductVersion", "3.0.2"}});
  std::filesystem::copy_file(KT_LOGO_BMP, root_ / "install" / "logo.bmp");
  PutMachine("AppCompanyName", "Kelmo Tech");
  PutMachine("AppCopyright", "Copyright 2004 Kelmo Tech");
  PutMachine("AppCompanyURL", "https://www.example/company");
  Run([&](CTessarovalDlg& main) {
    std::map<int, std::string> texts;
    std::map<int, std::string> skins;
    std::string dialog_skin;
    int pictures = 0;
    // Cleared so that only skin calls made while About is built are inspected.
    kt::skin::ClearSkinCalls();
    ui().script().OnModal(IDD_ABOUTBOX, [&](HWND dialog) {
      EXPECT_EQ("About", ui().Text(dialog));
      for (int id : std::initializer_list<int>{IDC_ABOUT_VERSION, IDC_ABOUT_COMPANY, IDC_ABOUT_COPYRIGHT,
                                               IDC_ABOUT_LINK, IDOK}) {
        texts[id] = ui().Text(dialog, id);
      }
      for (const kt::skin::SkinCall& call : kt::skin::SkinCalls()) {
        if (call.dispid != 21 || call.args.size() != 3) continue;
        const auto window = reinterpret_cast<HWND>(static_cast<std::intptr_t>(call.args[0].ToLong()));
        // The dialog's own skin call is kept apart from its children's calls, which are keyed by
        // control id.
        if (window == dialog) {
          dialog_skin = call.args[1].ToAnsi();
        } else if (::GetParent(window) == dialog) {
          skins[::GetDlgCtrlID(window)] = call.args[1].ToAnsi();
        }
      }
      ASSERT_NE(nullptr, about_);
      // The link must have a hand cursor and an underlined font; GetObjectA returning 0 would mean
      // the font handle is not usable.
      EXPECT_NE(nullptr, about_->m_link.GetLinkCursor()) << "the link has the hand cursor";
      LOGFONTA font{};
      const auto hfont = reinterpret_cast<HFONT>(::SendMessageA(about_->m_link, WM_GETFONT, 0, 0));
      ASSERT_NE(0, ::GetObjectA(hfont, sizeof font, &font));
      EXPECT_EQ(1, font.lfUnderline);

      // The logo (180 x 40) at its own size, 2 % of the width in, 35 % of its height down.
      kt::ui::ClearDrawnOps(dialog);
      ::SendMessageA(dialog, WM_PAINT, 0, 0);
      RECT client{};
      ::GetClientRect(dialog, &client);
      for (const kt::ui::DrawOp& op : kt::ui::DrawnOps(dialog)) {
        if (op.kind != "picture") continue;
        ++pictures;
        EXPECT_EQ(static_cast<int>(0.02 * client.right), op.rect.left);
        EXPECT_EQ(static_cast<int>(0.35 * 40), op.rect.top);
        EXPECT_EQ(180, op.rect.right - op.rect.left);
        EXPECT_EQ(40, op.rect.bottom - op.rect.top);
      }
      // Clicking the link goes through the shell hook, which is checked after Run returns.
      EXPECT_TRUE(ui().Click(dialog, IDC_ABOUT_LINK));
      EXPECT_TRUE(ui().Click(dialog, IDOK));
    });
    EXPECT_TRUE(ui().Command(main, ID_ABOUTBOX));
    // Exactly one picture op means the logo was drawn once per paint.
    EXPECT_EQ(1, pictures);
    const std::map<int, std::string> expected = {
        {IDC_ABOUT_VERSION, "Version 3.0.2"},
        {IDC_ABOUT_COMPANY, "Kelmo Tech"},
        {IDC_ABOUT_COPYRIGHT, "Copyright 2004 Kelmo Tech"},
        {IDC_ABOUT_LINK, "https://www.example/company"},
        {IDOK, "OK"},
    };
    EXPECT_EQ(expected, texts);
    EXPECT_EQ("DialogBgdGry", dialog_skin);
    EXPECT_EQ((std::map<int, std::string>{{IDC_ABOUT_LINK, "StaticDrk"},
                                          {IDC_ABOUT_VERSION, "StaticDrk"},
                                          {IDC_ABOUT_COMPANY, "StaticDrk"},
                                          {IDC_ABOUT_COPYRIGHT, "StaticDrk"},
                                          {IDOK, "ButtonDrk"}}),
              skins);

    // The system menu's About entry opens it too.
    ui().script().OnModal(IDD_ABOUTBOX, [&](HWND dialog) { EXPECT_TRUE(ui().Click(dialog, IDOK)); });
    // SendMessage blocks until the second About dialog returns, and the replaced OnModal handler
    // closes it without touching the link, so the shell still sees a single open.
    main.SendMessage(WM_SYSCOMMAND, 0x0010);
  });
  std::vector<std::string> opened;
  // Each shell call is flattened to "verb file", so the test needs exactly one "open" of the
  // company link from both dialogs together.
  for (const auto& call : shell_.Calls()) opened.push_back(call.verb + " " + call.file);
  EXPECT_EQ((std::vector<std::string>{"open https://www.example/company"}), opened);
}

}  // namespace
