// A client program for the start-up tests: the real application object with
// a stand-in main window. The main window publishes itself, reports on the
// descriptor named by KT_PROBE_OUT what reaches it, and closes on
// WM_FORCE_CLOSE:
//   "ready <hwnd>"          published (or "unpublished <hwnd>")
//   "copydata <tag> <hex>"  a WM_COPYDATA record (answered 1)
//   "message <number>"      any private message
//   "holding" / "released"  kProbeHold: its window thread is held until a byte
//                           can be read from the descriptor KT_PROBE_HOLD
// KT_PROBE_PUBLISH_WAIT sets how long (ms) the publication waits for a block
// that is still there, KT_PROBE_GIVE_UP how long (ms) the copy waits for
// another copy's block to go before it hands over (and the publication keeps
// trying in all).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "client/MainWindowMessages.h"
#include "client/TessarovalApp.h"

namespace {

int g_out = -1;
int g_hold = -1;
constexpr UINT kProbeHold = WM_USER + 0x51;

void Report(const std::string& line) {
  const std::string text = line + "\n";
  if (g_out >= 0 && write(g_out, text.data(), text.size()) < 0) std::perror("probe report");
}

LRESULT CALLBACK ProbeMainProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    std::string hex;
    char byte[3];
    for (DWORD i = 0; i < data->cbData; ++i) {
      std::snprintf(byte, sizeof byte, "%02x", static_cast<const unsigned char*>(data->lpData)[i]);
      hex += byte;
    }
    Report("copydata " + std::to_string(data->dwData) + " " + hex);
    return 1;
  }
  if (msg == kProbeHold) {
    Report("holding");
    char byte = 0;
    if (g_hold < 0 || read(g_hold, &byte, 1) != 1) std::perror("probe hold");
    Report("released");
    return 0;
  }
  if (msg >= WM_USER && msg < WM_APP) {
    Report("message " + std::to_string(msg));
    if (msg == WM_FORCE_CLOSE) PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

class ProbeMainWindow : public kt::client::MainWindowHost {
 public:
  CWnd* Window() override { return &window_; }
  CInstanceChecker& InstanceChecker() override { return checker_; }
  INT_PTR DoModal() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &ProbeMainProc;
    wc.lpszClassName = "KtProbeMain";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "KtProbeMain", "Probe", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                nullptr, nullptr, nullptr);
    window_.Attach(hwnd);
    if (const char* wait = std::getenv("KT_PROBE_PUBLISH_WAIT")) {
      checker_.SetPublishWait(static_cast<DWORD>(std::atoi(wait)));
    }
    if (const char* give_up = std::getenv("KT_PROBE_GIVE_UP")) {
      checker_.SetGiveUpAfter(static_cast<DWORD>(std::atoi(give_up)));
    }
    const bool published = checker_.PublishMainWindow();
    Report(std::string(published ? "ready " : "unpublished ") + std::to_string(kt::ui::HwndToValue(hwnd)));
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    checker_.WithdrawPublication();
    window_.Detach();
    DestroyWindow(hwnd);
    return IDOK;
  }

 private:
  CWnd window_;
  CInstanceChecker checker_{kt::client::kInstanceMutexName};
};

}  // namespace

int main(int argc, char** argv) {
  if (const char* out = std::getenv("KT_PROBE_OUT")) g_out = std::atoi(out);
  if (const char* hold = std::getenv("KT_PROBE_HOLD")) g_hold = std::atoi(hold);
  CTessarovalApp app;
  if (const char* give_up = std::getenv("KT_PROBE_GIVE_UP"))
    app.SetGiveUpAfter(static_cast<DWORD>(std::atoi(give_up)));
  app.SetMainWindowFactory([](const kt::client::PendingRequest& request) {
    Report("request " + std::to_string(request.kind) + " " + request.eid);
    return std::make_unique<ProbeMainWindow>();
  });
  return AfxWinMain(argc, argv);
}
