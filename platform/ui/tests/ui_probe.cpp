// A second process for the cross-process tests: one top-level window,
// "Probe", and its message loop. Usage: ui_probe OUT_FD RELEASE_FD
//
// It writes lines to OUT_FD:
//   "hwnd <value>"          its window, once it runs
//   "registered <number>"   what "TaskbarCreated" registers as here
//   "posted <wParam>"       for each kTell that reaches it
//   "copydata <n> <dwData>" for each WM_COPYDATA (n bytes), which it answers
//                           by sending the bytes reversed, with the same
//                           dwData, to the window in wParam, and 1000 + n
//   "died"                  after kDie destroyed its window
// kHang blocks its thread until a byte arrives on RELEASE_FD, then answers 7.
// WM_CLOSE ends it.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "win32/messages.h"

namespace {

constexpr UINT kHang = WM_USER + 1;
constexpr UINT kDie = WM_USER + 2;
constexpr UINT kTell = WM_USER + 3;

int g_out = -1;
int g_release = -1;
bool g_dying = false;  // kDie: the window goes, the process stays

void Say(const std::string& line) {
  std::string text = line + "\n";
  if (write(g_out, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::exit(3);
}

LRESULT CALLBACK ProbeProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_COPYDATA: {
      const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
      Say("copydata " + std::to_string(cds->cbData) + " " + std::to_string(cds->dwData));
      std::vector<char> reversed(static_cast<const char*>(cds->lpData),
                                 static_cast<const char*>(cds->lpData) + cds->cbData);
      std::reverse(reversed.begin(), reversed.end());
      if (wparam) {
        COPYDATASTRUCT back{cds->dwData, static_cast<DWORD>(reversed.size()), reversed.data()};
        SendMessageA(reinterpret_cast<HWND>(wparam), WM_COPYDATA, reinterpret_cast<WPARAM>(hwnd),
                     reinterpret_cast<LPARAM>(&back));
      }
      return 1000 + static_cast<LRESULT>(cds->cbData);
    }
    case kHang: {
      char byte;
      if (read(g_release, &byte, 1) != 1) std::exit(4);
      return 7;
    }
    case kDie:
      g_dying = true;
      DestroyWindow(hwnd);
      Say("died");
      return 0;
    case kTell:
      Say("posted " + std::to_string(wparam));
      return 0;
    case WM_DESTROY:
      if (!g_dying) PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  g_out = std::atoi(argv[1]);
  g_release = std::atoi(argv[2]);
  WNDCLASSA wc{};
  wc.lpfnWndProc = &ProbeProc;
  wc.lpszClassName = "KtProbe";
  RegisterClassA(&wc);
  HWND hwnd =
      CreateWindowExA(0, "KtProbe", "Probe", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  if (!hwnd) return 5;
  Say("registered " + std::to_string(RegisterWindowMessageA("TaskbarCreated")));
  Say("hwnd " + std::to_string(kt::ui::HwndToValue(hwnd)));
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}
