// The desktop client's receiving end, in the test's process: a window on its
// own thread, published in the single-instance block as the client does,
// that keeps every WM_COPYDATA it gets (the bytes sent) and answers 1. A
// stuck client takes no messages until it is released.
#pragma once

#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qvshared/QvContracts.h"
#include "win32/filemapping.h"
#include "win32/messages.h"
#include "win32/thread.h"
#include "win32/window.h"

class ClientStandIn {
 public:
  explicit ClientStandIn(bool stuck = false) : stuck_(stuck) {
    std::promise<void> ready;
    std::future<void> made = ready.get_future();
    thread_ = std::thread([this, &ready] { Run(ready); });
    made.wait();
  }
  ~ClientStandIn() {
    Release();
    PostThreadMessageA(thread_id_, WM_QUIT, 0, 0);
    thread_.join();
    if (mapping_) CloseHandle(mapping_);
  }
  ClientStandIn(const ClientStandIn&) = delete;
  ClientStandIn& operator=(const ClientStandIn&) = delete;

  // Lets a stuck client take its messages.
  void Release() {
    std::lock_guard<std::mutex> hold(lock_);
    stuck_ = false;
    released_.notify_all();
  }
  // The requests so far, each the bytes that were sent.
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> hold(lock_);
    return requests_;
  }
  HWND window() const { return window_; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg != WM_COPYDATA) return DefWindowProcA(hwnd, msg, wparam, lparam);
    auto* self = reinterpret_cast<ClientStandIn*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    std::lock_guard<std::mutex> hold(self->lock_);
    self->requests_.emplace_back(static_cast<const char*>(data->lpData), data->cbData);
    return 1;
  }

  void Run(std::promise<void>& ready) {
    thread_id_ = GetCurrentThreadId();
    WNDCLASSA wc{};
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = "AddinTestClient";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "AddinTestClient", "Tessaroval", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                              nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, QV_INSTANCE_MAPPING_SIZE,
                                  QV_INSTANCE_MAPPING_NAME);
    if (void* view = MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, QV_INSTANCE_MAPPING_SIZE)) {
      const DWORD value = kt::ui::HwndToValue(window_);
      std::memcpy(view, &value, sizeof value);
      UnmapViewOfFile(view);
    }
    ready.set_value();
    {
      std::unique_lock<std::mutex> hold(lock_);
      released_.wait(hold, [this] { return !stuck_; });
    }
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    DestroyWindow(window_);
  }

  std::mutex lock_;
  std::condition_variable released_;
  bool stuck_;                         // guarded by lock_
  std::vector<std::string> requests_;  // guarded by lock_
  std::thread thread_;
  DWORD thread_id_ = 0;  // set before the constructor returns
  HWND window_ = nullptr;
  HANDLE mapping_ = nullptr;
};
