// The real panel inside the real main window with an Outlook host in this
// process: the host's store under the test's root and its classes registered
// for this process (the same objects the program `outlook` serves), Outlook
// marked installed, and a process named "outlook" running for as long as the
// test, as the client looks for one before it calls Outlook.
#pragma once

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "HostClasses.h"
#include "Script.h"
#include "client/LogMessage.h"
#include "com/failure.h"
#include "kt_registry_values.h"
#include "outlook/object_model.h"
#include "panel_fixture.h"
#include "win32/process.h"
#include "win32/sync.h"

class OutlookPanelTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
    kt_test::PutRegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Office\\10.0\\Outlook\\InstallRoot",
                             "Path", (root_ / "office").string());
    std::string error;
    auto store = kt::outlookhost::Store::Open((root_ / "outlook.sqlite").string(), &error);
    ASSERT_TRUE(store) << error;
    host_ = std::make_shared<kt::outlookhost::HostState>(std::move(store));
    host_->OpenExplorer(host_->store().DefaultFolder(kt::outlookhost::FolderKind::kContacts)->row);
    for (kt::com::ClassEntry& entry : kt::outlookhost::HostClasses(host_)) {
      classes_.push_back(kt::com::RegisterProcessClass(std::move(entry)));
    }
    StartOutlookProcess();
  }
  void TearDown() override {
    StopOutlookProcess();
    kt::com::ClearFailures();
    classes_.clear();
    host_.reset();
    CoUninitialize();
    PanelTest::TearDown();
  }

  // A stand-in program named "outlook" (the check looks at names only).
  void StartOutlookProcess() {
    const std::filesystem::path program = root_ / "bin" / "outlook";
    std::filesystem::create_directories(program.parent_path());
    if (!std::filesystem::exists(program)) std::filesystem::copy_file("/bin/sleep", program);
    std::string line = "\"" + program.string() + "\" 600";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    ASSERT_TRUE(
        CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &process_));
  }
  void StopOutlookProcess() {
    if (!process_.hProcess) return;
    kill(static_cast<pid_t>(process_.dwProcessId), SIGKILL);
    WaitForSingleObject(process_.hProcess, INFINITE);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
    process_ = {};
  }

  // Runs host script lines; answers the output of the last without its "ok".
  std::string Host(std::initializer_list<std::string> lines) {
    std::string out;
    for (const std::string& line : lines) {
      out.clear();
      kt::outlookhost::RunScriptLine(*host_, line, &out);
      EXPECT_TRUE(out.size() >= 3 && out.compare(out.size() - 3, 3, "ok\n") == 0) << line << " -> " << out;
      out.resize(out.size() >= 3 ? out.size() - 3 : 0);
      if (!out.empty() && out.back() == '\n') out.pop_back();
    }
    return out;
  }
  // A contact with `fields` (Name=Value, quoted as the script wants); its EntryID.
  std::string AddContact(const std::string& fields) { return Host({"add-contact " + fields}); }
  std::string Dump() { return kt::outlookhost::DumpState(*host_); }
  // The next run of the client starts with an empty group dial list.
  static void FreshCallList() {
    std::error_code ignored;
    std::filesystem::remove(kt::client::DataFolder() / "grpitems.dat", ignored);
  }

  // The names on the call list (or its selected rows), sorted.
  std::vector<std::string> Names(bool selected_only = false) {
    std::vector<std::string> names;
    for (int row = 0; row < parties().GetCount(); ++row) {
      if (selected_only && (parties().GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) == 0) continue;
      std::string name;
      parties().GetName(row, name);
      names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  const kt::console::GroupItem* Record(const std::string& name, const std::string& company = "") {
    const int row = parties().FindParty(name, company);
    if (row < 0) return nullptr;
    const int store_row = panel().Store().FindByDataId(parties().GetDataId(row));
    return store_row >= 0 ? &panel().Store().Item(store_row) : nullptr;
  }

  std::shared_ptr<kt::outlookhost::HostState> host_;
  std::vector<kt::com::ClassRegistration> classes_;
  PROCESS_INFORMATION process_{};
};
