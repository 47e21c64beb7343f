// The fixture of the lookup tests: the wrapper tests' host in this process
// with the add-in started on it, and the bar of a window read back as text.
//
// Bar() gives the controls a lookup writes, one field list each:
//   sel=TAG dial=CAPTION,on|off add=CAPTION,TAG,DESCRIPTION,HELPFILE,on|off
//   launch=on|off blank=TAG flag=TAG n1=CAPTION,TAG,DESCRIPTION,HELPFILE,on|off ... n5=...
// with every EntryID and StoreID given to Name() replaced by its name, so
// that a table of cases can state the bar it expects.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ToolbarLayout.h"
#include "WindowActions.h"
#include "com/invoke.h"
#include "outlook/dispids.h"
#include "wrapper_fixture.h"

class LookupTest : public WrapperTest {
 protected:
  void SetUp() override {
    WrapperTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    names_.clear();
    Name(state_->store().StoreId(), "S");
  }

  // The add-in started on the host (under `version` when given).
  void Start(const std::string& version = "") {
    if (!version.empty()) state_->version = version;
    StartAddin();
    ASSERT_EQ(1, tessaroval_addin::gcolExplWrap().Count());
  }

  IDispatch* Explorer() { return tessaroval_addin::gcolExplWrap().Item(1)->Explorer(); }
  // The newest item window.
  IDispatch* Inspector() {
    const long count = tessaroval_addin::gcolInspWrap().Count();
    return count ? tessaroval_addin::gcolInspWrap().Item(count)->m_objInsp() : nullptr;
  }

  // Texts shown in Bar() under a short name.
  void Name(const std::string& value, const std::string& name) {
    names_.emplace_back(value, name);
    // Longest first: a StoreID begins every EntryID of its store.
    std::stable_sort(names_.begin(), names_.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  }

  // A contact item saved in the Contacts folder; Name()d as `name`.
  std::string AddContact(const std::string& fields, const std::string& name) {
    const std::string id = Script("add-contact " + fields);
    Name(id, name);
    return id;
  }
  // An item of `messageClass` linking to the items `links` (EntryIDs), saved in
  // the Journal folder.
  std::string AddLinkedItem(const std::string& messageClass, const std::vector<std::string>& links) {
    kt::outlookhost::ItemRecord item;
    item.messageClass = messageClass;
    item.folder = state_->store().DefaultFolder(kt::outlookhost::FolderKind::kJournal)->row;
    item.fields["Subject"] = "Call";
    item.links = links;
    EXPECT_TRUE(state_->store().Save(item)) << state_->store().LastError();
    return item.entryId;
  }
  // An unsaved item in a new item window, as a new contact opens.
  void OpenUnsaved(const std::string& messageClass, std::map<std::string, std::string> fields) {
    auto item = std::make_shared<kt::outlookhost::ItemRecord>();
    item->messageClass = messageClass;
    item->fields = std::move(fields);
    ASSERT_NE(0, kt::outlookhost::OpenInspectorWindow(*state_, item, false, nullptr));
  }

  std::string Bar(IDispatch* window) {
    using tessaroval_addin::LayoutControl;
    auto control = [&](long position) { return LayoutControl(window, position); };
    std::string out = "sel=" + Field(control(1).Get(), kt::office::bardispid::kTag);
    out +=
        " dial=" + Field(control(2).Get(), kt::office::bardispid::kCaption) + "," + OnOff(control(2).Get());
    out += " add=" + Button(control(3).Get());
    out += " launch=" + OnOff(control(4).Get());
    out += " blank=" + Field(control(5).Get(), kt::office::bardispid::kTag);
    out += " flag=" + Field(control(6).Get(), kt::office::bardispid::kTag);
    for (long n = 1; n <= tessaroval_addin::kDialButtons; ++n) {
      out += " n" + std::to_string(n) + "=" + Button(tessaroval_addin::LayoutDialButton(window, n).Get());
    }
    return out;
  }

  // Puts a value into a bar control as an earlier lookup may have left it.
  static void Put(IDispatch* control, DISPID property, const kt::com::Variant& value) {
    ASSERT_EQ(S_OK, kt::com::Invoke(control, property, DISPATCH_PROPERTYPUT, nullptr, {value}));
  }

 private:
  std::string Field(IDispatch* control, DISPID property) {
    if (!control) return "?";
    kt::com::Variant value;
    if (FAILED(kt::com::Invoke(control, property, DISPATCH_PROPERTYGET, &value, {}))) return "?";
    std::string text = value.ToAnsi();
    for (const auto& [id, name] : names_) {
      for (std::size_t at = text.find(id); !id.empty() && at != std::string::npos; at = text.find(id, at)) {
        text.replace(at, id.size(), name);
        at += name.size();
      }
    }
    return text;
  }
  static std::string OnOff(IDispatch* control) {
    kt::com::Variant value;
    if (!control ||
        FAILED(kt::com::Invoke(control, kt::office::bardispid::kVisible, DISPATCH_PROPERTYGET, &value, {})) ||
        FAILED(value.ChangeType(VT_BOOL))) {
      return "?";
    }
    return value.ToBool() ? "on" : "off";
  }
  std::string Button(IDispatch* control) {
    return Field(control, kt::office::bardispid::kCaption) + "," +
           Field(control, kt::office::bardispid::kTag) + "," +
           Field(control, kt::office::bardispid::kDescriptionText) + "," +
           Field(control, kt::office::bardispid::kHelpFile) + "," + OnOff(control);
  }

  std::vector<std::pair<std::string, std::string>> names_;
};
