// The start-up benchmark's baselines: a minimal program that shows one
// window, published through the single-instance block as the client's main
// window is, and runs until it is ended. Built twice:
//   console_one_window_program            links the client's own libraries
//                                         only (about a third of the shared
//                                         objects the client loads);
//   console_one_window_same_libs_program  (KT_ONE_WINDOW_DISPLAY) links the
//                                         display too and starts it as the
//                                         client does, so that it loads the
//                                         same shared objects as the client.
#include <memory>
#include <string>

#include "afx/dialog.h"
#include "afx/win_app.h"
#include "client/InstanceChecker.h"
#include "console/ClientParts.h"
#ifdef KT_ONE_WINDOW_DISPLAY
#include "display/display.h"
#endif

namespace {

constexpr UINT kOneWindow = 900;

class OneWindow : public CDialog {
 public:
  OneWindow() : CDialog(kOneWindow) {}

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    checker_.PublishMainWindow();
    return TRUE;
  }

 private:
  CInstanceChecker checker_{kt::client::kInstanceMutexName};
};

class OneWindowApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    OneWindow window;
    m_pMainWnd = &window;
    window.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
  }
};

}  // namespace

int main(int argc, char** argv) {
  static const kt::ui::DialogTemplate one{.id = kOneWindow,
                                          .caption = "Tessaroval Desktop 3.0",
                                          .cx = 361,
                                          .cy = 268,
                                          .items = {{.id = 1297, .kind = "Static", .text = "Please Log In"}}};
  kt::ui::RegisterDialogTemplates(nullptr, {&one, 1});
  kt::console::MakeMainWindowParts();  // the client's own libraries
#ifdef KT_ONE_WINDOW_DISPLAY
  // The display's libraries, started as the client starts them.
  std::unique_ptr<kt::display::Display> display;
  if (kt::display::DisplayWanted()) {
    std::string error;
    display = kt::display::Display::Start(argc, argv, &error);
    if (!display) return 1;
  }
#endif
  OneWindowApp app;
  return AfxWinMain(argc, argv);
}
