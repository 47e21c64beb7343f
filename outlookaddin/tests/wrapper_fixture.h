// The fixture of the wrapper tests: the Outlook host in this process (its
// store under the test's root, one explorer on the contacts as the program
// starts, its classes registered, driven by its script), the add-in's install
// folder with the faces and a recording stand-in client, and the add-in
// started on the host's Application as Outlook's connection starts it. Message
// boxes and dialogs are answered by the harness's script; the clock is fake.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AddinConnection.h"
#include "ExplWrap.h"
#include "HostClasses.h"
#include "HostState.h"
#include "InspWrap.h"
#include "Lookups.h"
#include "Script.h"
#include "WrapperLists.h"
#include "com/classes.h"
#include "com/failure.h"
#include "kt_registry_values.h"
#include "kt_test_root.h"
#include "modGlobals.h"
#include "module_state.h"
#include "outlook/office.h"
#include "qvshared/QvSettings.h"
#include "started_program.h"
#include "ui/harness.h"
#include "win32/com.h"

class WrapperTest : public KtTestRoot {
 protected:
  void SetUp() override {
    KtTestRoot::SetUp();
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
    install_ = root_ / "install";
    std::filesystem::create_directories(install_);
    for (const char* face : {"options.bmp", "phone.bmp", "addparty.bmp"})
      std::filesystem::copy_file(std::filesystem::path(KT_FACES_DIR) / face, install_ / face);
    addin_test::PlaceRecorder(install_ / "client");
    PutMachineText("InstallPath", install_.string());
    PutMachineText("AppName", "Tessaroval");
    PutMachineText("AppExecName", "client");
    addin_test::ResetAddinModule();
    tessaroval_addin::SetLookupObserver(
        [this](const std::string& name, IDispatch*, bool inExplorer, bool dialLinks) {
          lookups_.push_back(name + "(" + (inExplorer ? "explorer" : "inspector") +
                             (dialLinks ? ",links" : "") + ")");
        });
    OpenHost();
  }
  void TearDown() override {
    kt::com::ClearFailures();
    if (tessaroval_addin::gBaseClass) tessaroval_addin::gBaseClass->UnInitHandler();
    addin_test::ResetAddinModule();
    tessaroval_addin::SetLookupObserver(nullptr);
    registrations_.clear();
    state_.reset();
    CoUninitialize();
    KtTestRoot::TearDown();
  }

  // The host as the program starts it, then the add-in started on it.
  void OpenHost() {
    std::string error;
    auto store = kt::outlookhost::Store::Open((root_ / "store.sqlite").string(), &error);
    ASSERT_TRUE(store) << error;
    state_ = std::make_shared<kt::outlookhost::HostState>(std::move(store));
    state_->OpenExplorer(state_->store().DefaultFolder(kt::outlookhost::FolderKind::kContacts)->row);
    for (kt::com::ClassEntry& entry : kt::outlookhost::HostClasses(state_))
      registrations_.push_back(kt::com::RegisterProcessClass(std::move(entry)));
    registrations_.push_back(
        kt::com::RegisterProcessClass(kt::outlookhost::InProcessApplicationClass(state_)));
  }
  void StartAddin() {
    tessaroval_addin::gProgId = "Tessaroval.Application";
    tessaroval_addin::gBaseClass = std::make_shared<tessaroval_addin::OutAddIn>();
    tessaroval_addin::gBaseClass->InitHandler(tessaroval_addin::olApp());
  }

  static void PutMachineText(const char* name, const std::string& value) {
    kt_test::PutRegistryText(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, name, value);
  }
  static void PutMachine(const char* name, DWORD value) {
    kt_test::PutRegistryDword(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, name, value);
  }
  static void PutUser(const char* name, DWORD value) {
    kt_test::PutRegistryDword(HKEY_CURRENT_USER, QV_SETTINGS_KEY, name, value);
  }

  // Runs a script line; answers its output without the final "ok" (and
  // fails the test on an error).
  std::string Script(const std::string& line) {
    std::string out;
    kt::outlookhost::RunScriptLine(*state_, line, &out);
    const std::string ok = "ok\n";
    EXPECT_TRUE(out.size() >= ok.size() && out.compare(out.size() - ok.size(), ok.size(), ok) == 0)
        << line << " -> " << out;
    out.resize(out.size() >= ok.size() ? out.size() - ok.size() : 0);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // The lookups run since the last call.
  std::vector<std::string> TakeLookups() { return std::exchange(lookups_, {}); }

  kt::ui::Harness ui_{[](const std::string& m) { ADD_FAILURE() << m; }};
  std::filesystem::path install_;
  std::shared_ptr<kt::outlookhost::HostState> state_;
  std::vector<kt::com::ClassRegistration> registrations_;
  std::vector<std::string> lookups_;
};
