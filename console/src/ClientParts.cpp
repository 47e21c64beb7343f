/*
 * Builds the table of factories that the client's main window uses to make the console's
 * conference panel and dialogs, and registers the resources of the dialogs involved. Each entry is
 * a lambda that receives the main window. The panel, login, party editor, meet-me, setup,
 * preferences and recording parts are made on the heap and handed back as owning pointers. Help,
 * problems, System Information and About are shown modally on the stack and are gone when their
 * lambda returns. RegisterClientResources is a separate call, and it also covers the update
 * dialogs, which get no factory here.
 */
#include "console/ClientParts.h"

#include "client/AboutDlg.h"
#include "client/HttpDownloadDlg.h"
#include "client/LoginDlg.h"
#include "client/PrefsDlg.h"
#include "client/ProblemsDlg.h"
#include "client/SetupDlg.h"
#include "client/SysInfoDlg.h"
#include "client/TessarovalDlg.h"
#include "client/UpdateDlg.h"
#include "client/VersionProbes.h"
#include "console/AddPDlg.h"
#include "console/Dialout.h"
#include "console/HelpDlg.h"
#include "console/MeetMe.h"
#include "console/RecDlg.h"

namespace kt::console {

kt::client::MainWindowParts MakeMainWindowParts() {
  // The dialogs join here as they are built.
  kt::client::MainWindowParts parts;
  // Unlike the other parts, the panel takes the main window's address rather than a reference.
  parts.conference_panel = [](CTessarovalDlg& main) -> std::unique_ptr<kt::client::ConferencePanel> {
    return std::make_unique<CDialout>(&main);
  };
  parts.login = [](CTessarovalDlg& main) -> std::unique_ptr<kt::client::LoginDialogPart> {
    return std::make_unique<LoginDlg>(main);
  };
  parts.party_editor = [](CTessarovalDlg& main) -> std::unique_ptr<kt::client::PartyEditorPart> {
    return std::make_unique<AddPDlg>(main);
  };
  parts.meet_me = [](CTessarovalDlg& main) -> std::unique_ptr<kt::client::MeetMeDialogPart> {
    return std::make_unique<CMeetMe>(main);
  };
  parts.setup = [](CTessarovalDlg& main) -> std::unique_ptr<kt::client::SetupDialogPart> {
    return std::make_unique<CSetupDlg>(main);
  };
  parts.prefs = [](CTessarovalDlg& main) -> std::unique_ptr<kt::client::PrefsDialogPart> {
    return std::make_unique<PrefsDlg>(main);
  };
  // Help takes its owner window and text from the caller rather than from the main window, and
  // returns only after the dialog closes.
  parts.show_help = [](CWnd* owner, const char* text) {
    HelpDlg help(owner, text);
    help.DoModal();
  };
  // The main window argument is ignored; the free function CloseHelpWindow does the closing.
  parts.close_help_window = [](CTessarovalDlg&) { CloseHelpWindow(); };
  parts.recording = [](CTessarovalDlg& main) -> std::unique_ptr<kt::client::RecordingDialogPart> {
    return std::make_unique<RecDlg>(main);
  };
  // The caller's text goes into the modal problems dialog, and the lambda returns when that dialog
  // closes.
  parts.problems = [](CTessarovalDlg& main, const char* text) {
    ProblemsDlg problems(main, text);
    problems.DoModal();
  };
  // The start-up version probes, System Information and About.
  parts.probe_versions = [](CTessarovalDlg& main) { kt::client::ProbeVersions(main); };
  parts.system_information = [](CTessarovalDlg& main) {
    SysInfoDlg dialog(main);
    dialog.DoModal();
  };
  parts.about = [](CTessarovalDlg& main) {
    CAboutDlg dialog(main);
    dialog.DoModal();
  };
  return parts;
}

// The main window and the panel come first, then the dialogs, including the update and download
// dialogs, which MakeMainWindowParts has no factory for.
void RegisterClientResources() {
  kt::client::RegisterMainWindowResources();
  RegisterDialoutResources();
  kt::client::RegisterLoginDlgResources();
  RegisterAddPDlgResources();
  RegisterMeetMeResources();
  kt::client::RegisterSetupDlgResources();
  kt::client::RegisterPrefsDlgResources();
  RegisterHelpDlgResources();
  RegisterRecDlgResources();
  kt::client::RegisterUpdateDlgResources();
  // The software update's download dialog (template 308) and its strings.
  kt::client::RegisterHttpDownloadDlgResources();
  kt::client::RegisterProblemsDlgResources();
  kt::client::RegisterSysInfoDlgResources();
  kt::client::RegisterAboutDlgResources();
}

}  // namespace kt::console
