// The fixture of the add-in's in-process tests: a test root of its own, an
// initialised COM thread, headless message boxes, the fake Outlook as
// Outlook's Application, and the add-in's module state as a fresh load
// leaves it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AddinConnection.h"
#include "WrapperLists.h"
#include "fake_outlook.h"
#include "kt_registry_values.h"
#include "kt_test_root.h"
#include "modGlobals.h"
#include "module_state.h"
#include "qvshared/QvSettings.h"
#include "ui/headless_interaction.h"
#include "win32/com.h"
#include "win32/controls.h"
#include "win32/message_box.h"

class AddinTest : public KtTestRoot {
 protected:
  void SetUp() override {
    KtTestRoot::SetUp();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    previous_ = kt::ui::SetInteractionProvider(&boxes);
    app = kt::com::Make<fake_outlook::Application>();
    registration_ = fake_outlook::RegisterApplication(app.Get());
    addin_test::ResetAddinModule();
  }
  void TearDown() override {
    addin_test::ResetAddinModule();
    registration_.Revoke();
    app.Reset();
    kt::ui::SetInteractionProvider(previous_);
    CoUninitialize();
  }

  static void PutMachine(const char* name, DWORD value) {
    kt_test::PutRegistryDword(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, name, value);
  }
  static void PutMachineText(const char* name, const std::string& value) {
    kt_test::PutRegistryText(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, name, value);
  }
  static void PutUser(const char* name, DWORD value) {
    kt_test::PutRegistryDword(HKEY_CURRENT_USER, QV_SETTINGS_KEY, name, value);
  }
  // A REG_DWORD of `key` under HKEY_CURRENT_USER; -1 when it is missing.
  static long long UserValue(const char* name, const char* key = QV_SETTINGS_KEY) {
    HKEY handle = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return -1;
    DWORD data = 0;
    DWORD size = sizeof data;
    DWORD type = 0;
    const LONG rc = RegQueryValueEx(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
    RegCloseKey(handle);
    return rc == ERROR_SUCCESS && type == REG_DWORD ? static_cast<long long>(data) : -1;
  }

  // An install folder below the root, named in the machine-wide settings with
  // the client's name and program.
  std::string Install(const std::string& folder = "install") {
    const std::filesystem::path path = root_ / folder;
    std::filesystem::create_directories(path);
    PutMachineText("InstallPath", path.string());
    PutMachineText("AppName", "Tessaroval");
    PutMachineText("AppExecName", "tessaroval.exe");
    return path.string();
  }

  kt::ui::HeadlessInteraction boxes{[](const std::string& m) { ADD_FAILURE() << m; }};
  ComPtr<fake_outlook::Application> app;

 private:
  kt::ui::InteractionProvider* previous_ = nullptr;
  kt::com::ClassRegistration registration_;
};
