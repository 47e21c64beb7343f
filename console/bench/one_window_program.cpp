// The benchmark's baseline: a minimal program of the same libraries as
// tessaroval that shows one window, published through the single-instance
// block as the client's main window is, and runs until it is ended.
#include "afx/dialog.h"
#include "afx/win_app.h"
#include "client/InstanceChecker.h"
#include "console/ClientParts.h"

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
  kt::console::MakeMainWindowParts();  // the same libraries as the client
  OneWindowApp app;
  return AfxWinMain(argc, argv);
}
