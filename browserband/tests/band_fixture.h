// A fixture that gives the band its site (browser_site.h): the band then
// has its toolbar, combo box and event connection as inside the browser.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PluginSettings.h"
#include "ZoralPluginObj.h"
#include "ZoralPluginResources.h"
#include "browser_site.h"
#include "com/connection_point.h"
#include "com/dispatch_object.h"
#include "kt_test_root.h"
#include "ui/cross_process.h"
#include "ui/harness.h"
#include "ui/menus.h"
#include "win32/common_controls.h"
#include "win32/exdispid.h"
#include "win32/list_controls.h"
#include "win32/message_box.h"
#include "win32/registry.h"

class BandTest : public KtTestRoot {
 protected:
  void SetUp() override {
    KtTestRoot::SetUp();
    // A client that is not there turns into a failure, not a wait for the clock.
    ui_.clock().SetAutoAdvance(true);
    kt::registry::AllowMachineWrites(true);
    RegisterBandResources();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "KtTestBrowserFrame";
    RegisterClassA(&wc);
    frame_ = CreateWindowExA(0, "KtTestBrowserFrame", "Browser", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800,
                             600, nullptr, nullptr, nullptr, nullptr);
    area_ = CreateWindowExA(0, "KtTestBrowserFrame", "", WS_CHILD | WS_VISIBLE, 0, 0, 800, 30, frame_,
                            nullptr, nullptr, nullptr);
    browser_ = kt::com::Make<TestBrowser>(frame_);
    site_ = kt::com::Make<TestSite>(area_, browser_.Get());
    band_ = kt::com::Make<CZoralPluginObj>();
  }
  void TearDown() override {
    if (band_) band_->SetSite(nullptr);
    band_.Reset();
    browser_->events.UnadviseAll();
    kt::registry::AllowMachineWrites(false);
    // The link thread reads the harness's clock: it stops before the clock goes.
    kt::ui::StopCrossProcessMessages();
  }

  void Site() { ASSERT_EQ(S_OK, band_->SetSite(static_cast<IOleWindow*>(site_.Get()))); }
  CZoralToolbarCtrl& Toolbar() { return band_->Toolbar(); }
  HWND Combo() { return Toolbar().ComboBox().m_hWnd; }

  // A click on the toolbar button of `command`, as a person makes it.
  void ClickButton(int command) {
    HWND toolbar = Toolbar().m_hWnd;
    const auto index = SendMessageA(toolbar, TB_COMMANDTOINDEX, static_cast<WPARAM>(command), 0);
    ASSERT_GE(index, 0);
    RECT r{};
    SendMessageA(toolbar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    SendMessageA(toolbar, WM_LBUTTONUP, 0, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    ui_.RunUntilIdle();
  }
  // Enter in the combo box with `text` in it, as the browser hands keys to the band.
  HRESULT EnterInCombo(const std::string& text) {
    SetFocus(Combo());
    SetWindowTextA(Combo(), text.c_str());
    MSG msg{Combo(), WM_KEYUP, VK_RETURN, 0, 0, {0, 0}};
    return band_->TranslateAcceleratorIO(&msg);
  }
  std::vector<std::string> History() { return Toolbar().ComboBox().Entries(); }
  // The dial history as stored.
  std::vector<std::string> StoredHistory() {
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Tessaroval\\Zentrimax Plugin\\all\\History", 0, KEY_READ,
                     &key) != ERROR_SUCCESS) {
      return names;
    }
    for (DWORD i = 0;; ++i) {
      char name[256];
      DWORD length = sizeof name;
      if (RegEnumValue(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      names.emplace_back(name, length);
    }
    RegCloseKey(key);
    return names;
  }
  static void SetMachineString(const char* name, const std::string& value) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tessaroval\\Tessaroval", 0,
                                            nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
  }
  // QV_PLUGIN_KEY made, as the toolbar's first start leaves it.
  static void MakePluginKey() {
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_CURRENT_USER, QV_PLUGIN_KEY, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    RegCloseKey(key);
  }

  kt::ui::Harness ui_{[](const std::string& m) { ADD_FAILURE() << m; }};
  HWND frame_ = nullptr;
  HWND area_ = nullptr;
  ComPtr<TestBrowser> browser_;
  ComPtr<TestSite> site_;
  ComPtr<CZoralPluginObj> band_;
};
