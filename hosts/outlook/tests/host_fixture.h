// A host in this process: the store under the test's root, the host's classes
// registered for this process, and helpers to call its objects as the client
// does (by ProgID and dispatch id) and to set it up with script lines.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HostClasses.h"
#include "Script.h"
#include "com/invoke.h"
#include "kt_test_root.h"
#include "outlook/dispids.h"

class OutlookHostTest : public KtTestRoot {
 protected:
  void SetUp() override {
    KtTestRoot::SetUp();
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
    OpenState();
  }
  void TearDown() override {
    registrations_.clear();
    state_.reset();
    CoUninitialize();
    KtTestRoot::TearDown();
  }

  std::string StorePath() const { return (root_ / "store.sqlite").string(); }

  // (Re)opens the store, with one explorer on the contacts as the program starts.
  void OpenState() {
    registrations_.clear();
    state_.reset();
    std::string error;
    auto store = kt::outlookhost::Store::Open(StorePath(), &error);
    ASSERT_TRUE(store) << error;
    state_ = std::make_shared<kt::outlookhost::HostState>(std::move(store));
    state_->OpenExplorer(state_->store().DefaultFolder(kt::outlookhost::FolderKind::kContacts)->row);
    for (kt::com::ClassEntry& entry : kt::outlookhost::HostClasses(state_)) {
      registrations_.push_back(kt::com::RegisterProcessClass(std::move(entry)));
    }
  }

  // Runs a script line; answers its output without the final "ok" (and fails the test on an error).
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

  static ComPtr<IDispatch> Create(const char* progId) {
    ComPtr<IDispatch> object;
    EXPECT_EQ(S_OK, kt::com::CreateDispatch(progId, &object)) << progId;
    return object;
  }
  // Get (or call with args) and answer the result.
  static kt::com::Variant Get(IDispatch* object, DISPID id,
                              std::initializer_list<kt::com::Variant> args = {}) {
    kt::com::Variant result;
    EXPECT_EQ(S_OK, kt::com::Invoke(object, id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &result, args))
        << std::hex << id;
    return result;
  }
  static void Put(IDispatch* object, DISPID id, const kt::com::Variant& value) {
    EXPECT_EQ(S_OK, kt::com::Invoke(object, id, DISPATCH_PROPERTYPUT, nullptr, {value})) << std::hex << id;
  }
  static HRESULT Call(IDispatch* object, DISPID id, std::initializer_list<kt::com::Variant> args,
                      kt::com::Variant* result = nullptr) {
    kt::com::Variant ignored;
    return kt::com::Invoke(object, id, DISPATCH_METHOD, result ? result : &ignored, args);
  }

  // The MAPI namespace of a new Application, logged on.
  ComPtr<IDispatch> Namespace() {
    ComPtr<IDispatch> app = Create(kt::outlook::kApplicationProgId);
    ComPtr<IDispatch> ns =
        Get(app.Get(), kt::outlook::dispid::kGetNamespace, {kt::com::Variant("MAPI")}).ToDispatch();
    EXPECT_EQ(S_OK, Call(ns.Get(), kt::outlook::dispid::kLogon,
                         {kt::com::Variant::Missing(), kt::com::Variant::Missing(),
                          kt::com::Variant::Missing(), kt::com::Variant::Missing()}));
    return ns;
  }
  ComPtr<IDispatch> ItemById(const std::string& entryId) {
    ComPtr<IDispatch> ns = Namespace();
    return Get(ns.Get(), kt::outlook::dispid::kGetItemFromID, {kt::com::Variant(entryId)}).ToDispatch();
  }

  std::shared_ptr<kt::outlookhost::HostState> state_;
  std::vector<kt::com::ClassRegistration> registrations_;
};
