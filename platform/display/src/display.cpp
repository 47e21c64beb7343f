#include "display/display.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "glib_wait.h"
#include "input.h"
#include "mirror.h"
#include "native_look.h"
#include "popup_presenter.h"
#include "tooltip_input.h"
#include "ui/interaction.h"
#include "win32/thread.h"

namespace kt::display {
namespace {

// The toolkit's application object: only its start and end; our loop runs.
class DisplayApp : public wxApp {
 public:
  bool OnInit() override { return true; }
  int OnRun() override { return 0; }
};

// Message boxes and modal dialogs wait for the person: they are real windows
// on the screen, and their owners take no input meanwhile. An open box stays
// above the other frames.
class PersonInteraction : public kt::ui::InteractionProvider {
 public:
  void BoxOpened(const kt::ui::MessageBoxRecord& box) override {
    if (mirror) mirror->SetBoxOpen(box.box, true);
  }
  void BoxClosed(const kt::ui::MessageBoxRecord& box) override {
    if (mirror) mirror->SetBoxOpen(box.box, false);
  }
  bool ModalIdle(HWND, std::chrono::milliseconds) override { return false; }

  Mirror* mirror = nullptr;
};

void AssertToStderr(const wxString& file, int line, const wxString& func, const wxString& cond,
                    const wxString& msg) {
  // Never a dialog: it would wait for a person in the middle of a run.
  std::fprintf(stderr, "tessaroval display: toolkit assertion %s (%s) at %s:%d in %s\n",
               static_cast<const char*>(cond.utf8_str()), static_cast<const char*>(msg.utf8_str()),
               static_cast<const char*>(file.utf8_str()), line, static_cast<const char*>(func.utf8_str()));
}

// GTK selects an entry's whole text whenever it takes the focus; our edits
// decide their selection (what typing replaces), and the mirror shows it.
void LeaveSelectionsToOurEdits() {
  if (GtkSettings* settings = gtk_settings_get_default())
    g_object_set(settings, "gtk-entry-select-on-focus", FALSE, nullptr);
}

}  // namespace

struct Display::Impl {
  std::unique_ptr<Mirror> mirror;
  std::unique_ptr<GlibWait> wait;
  std::unique_ptr<PopupPresenter> presenter;
  PersonInteraction interaction;
  kt::ui::MessageWait* previous_wait = nullptr;
  kt::ui::InteractionProvider* previous_interaction = nullptr;
  kt::ui::PopupPresenter* previous_presenter = nullptr;
  wxLog* previous_log = nullptr;
};

bool DisplayWanted() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  const char* headless = std::getenv("TESSAROVAL_HEADLESS");
  return !headless || !*headless || std::strcmp(headless, "0") == 0;
}

std::unique_ptr<Display> Display::Start(int /*argc*/, char** argv, std::string* error) {
  // No accessibility bus and no settings daemon: nothing to wait for or warn about.
  setenv("NO_AT_BRIDGE", "1", 0);
  setenv("GSETTINGS_BACKEND", "memory", 0);
  wxSetAssertHandler(&AssertToStderr);
  wxApp::SetInstance(new DisplayApp);
  // The program's own arguments are not the toolkit's.
  static char* toolkit_argv[] = {argv && argv[0] ? argv[0] : const_cast<char*>("tessaroval"), nullptr};
  int toolkit_argc = 1;
  if (!wxEntryStart(toolkit_argc, toolkit_argv)) {
    if (error) {
      const char* display = std::getenv("DISPLAY");
      *error = std::string("cannot open the display \"") + (display ? display : "") + "\"";
    }
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->previous_log = wxLog::SetActiveTarget(new wxLogStderr);
  wxTheApp->CallOnInit();
  InstallNativeLook();
  LetThePointerThroughTips();
  LeaveSelectionsToOurEdits();
  impl->mirror = std::make_unique<Mirror>();
  Mirror* mirror = impl->mirror.get();
  impl->interaction.mirror = mirror;
  impl->wait = std::make_unique<GlibWait>(
      GetCurrentThreadId(), [mirror] { mirror->Sync(); }, [] { input::RunLater(); });
  impl->presenter = std::make_unique<PopupPresenter>(*impl->mirror, *impl->wait);
  impl->previous_wait = kt::ui::SetMessageWait(impl->wait.get());
  impl->previous_interaction = kt::ui::SetInteractionProvider(&impl->interaction);
  impl->previous_presenter = kt::ui::SetPopupPresenter(impl->presenter.get());
  return std::unique_ptr<Display>(new Display(std::move(impl)));
}

Display::Display(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Display::~Display() {
  kt::ui::SetPopupPresenter(impl_->previous_presenter);
  kt::ui::SetInteractionProvider(impl_->previous_interaction);
  kt::ui::SetMessageWait(impl_->previous_wait);
  impl_->presenter.reset();
  impl_->mirror.reset();
  impl_->wait.reset();
  delete wxLog::SetActiveTarget(impl_->previous_log);
  wxEntryCleanup();
}

}  // namespace kt::display
