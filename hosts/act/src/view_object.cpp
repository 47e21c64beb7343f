// A view of the host: the members every view has, and those of its type.
#include <string>

#include "act/dispids.h"
#include "list_object.h"
#include "objects.h"
#include "results.h"

namespace kt::act_host {

using kt::com::DispArgs;
using kt::com::Make;
namespace dispid = kt::act::dispid;
namespace field = kt::act::field;

namespace {

// The file name at the end of a path written with either separator.
std::string BaseName(const std::string& path) {
  // For example, "C:\dir/a.txt" gives "a.txt". A path with no separator is returned whole, and one
  // ending in a separator gives an empty name.
  const auto cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

HRESULT ListResult(VARIANT* result, std::shared_ptr<Host> host, ListKind kind, std::string owner) {
  auto list = Make<ListObject>(std::move(host), kind, std::move(owner));
  // ObjectResult takes its own reference for the caller, so the returned object outlives the local
  // list.
  return ObjectResult(result, list.Get());
}

}  // namespace

// Members every view has are registered first, then those of the view's type.
ViewObject::ViewObject(std::shared_ptr<Host> host, int type) : host_(std::move(host)), type_(type) {
  // The kind follows the view's type; a put is taken and changes nothing.
  Members().Property(
      "Kind", dispid::kViewKind,
      [this](const DispArgs&, VARIANT* result) { return LongResult(result, type_); },
      [](const DispArgs&, const VARIANT&) { return S_OK; });
  Members().Property("Mode", dispid::kViewMode, [this](const DispArgs&, VARIANT* result) {
    auto it = host_->view_mode.find(type_);
    // A view with no stored mode reports 1.
    return ShortResult(result, it == host_->view_mode.end() ? 1 : it->second);
  });
  Members().Method("SetMode", dispid::kSetViewMode, 1, 1, [this](const DispArgs& args, VARIANT*) {
    bool on = false;
    if (HRESULT hr = args.GetBool(0, &on); FAILED(hr)) return hr;
    // Any true argument stores 1 and false stores 0.
    host_->view_mode[type_] = on ? 1 : 0;
    return S_OK;
  });
  // Shown: whether this view is the current one; Show makes it so.
  Members().Property("Shown", dispid::kTaskView1101, [this](const DispArgs&, VARIANT* result) {
    return BoolResult(result, host_->current_view == type_);
  });
  Members().Method("Show", dispid::kTaskView1107, 0, 0, [this](const DispArgs&, VARIANT*) {
    host_->OpenView(type_);
    return S_OK;
  });
  // Only the contact list and task views have a list. Every other view returns the null object.
  Members().Method("List", dispid::kViewList, 0, 0, [this](const DispArgs&, VARIANT* result) {
    if (type_ == kContactListView) return ListResult(result, host_, ListKind::kContactList, {});
    if (type_ == kTaskView) return ListResult(result, host_, ListKind::kTasks, {});
    return ObjectResult(result, nullptr);
  });
  // The contact list view and any unknown type get no members beyond the common ones.
  switch (type_) {
    case kContactView:
      AddContactMembers();
      break;
    case kGroupsView:
      AddGroupMembers();
      break;
    case kTaskView:
      AddTaskMembers();
      break;
    case kEmailView:
      AddEmailMembers();
      break;
    default:
      break;
  }
}

void ViewObject::AddContactMembers() {
  Members().Method("FieldOfCurrent", dispid::kFieldOfCurrent, 1, 1,
                   [this](const DispArgs& args, VARIANT* result) {
                     LONG number = 0;
                     if (HRESULT hr = args.GetLong(0, &number); FAILED(hr)) return hr;
                     const std::string id = host_->CurrentContact();
                     // Empty when there is no current contact or the field is unset.
                     return TextResult(result, id.empty() ? std::string() : host_->store().Field(id, number));
                   });
  Members().Method("LookUpIds", dispid::kLookUpIds, 1, 1, [this](const DispArgs& args, VARIANT*) {
    std::string text;
    if (HRESULT hr = args.GetAnsi(0, &text); FAILED(hr)) return hr;
    std::vector<std::string> ids;
    const std::size_t n = static_cast<std::size_t>(kt::act::kRecordIdLength);
    // The text holds ids back to back with no separator. With a length of 12, for example, 30
    // characters give two ids and the last 6 are dropped.
    for (std::size_t at = 0; at + n <= text.size(); at += n) ids.push_back(text.substr(at, n));
    host_->LookUp(ids);
    return S_OK;
  });
  Members().Method("LookUpValue", dispid::kLookUpValue, 2, 3, [this](const DispArgs& args, VARIANT*) {
    LONG number = 0;
    std::string value;
    if (HRESULT hr = args.GetLong(0, &number); FAILED(hr)) return hr;
    if (HRESULT hr = args.GetAnsi(1, &value); FAILED(hr)) return hr;
    // Any third argument is not read. Contacts match the value ignoring ASCII case, through
    // Store::Find.
    host_->LookUp(host_->store().Find(RecordType::kContact, number, value));
    return S_OK;
  });
  Members().Method("SelectTab", dispid::kSelectTab, 1, 1,
                   [this](const DispArgs& args, VARIANT*) { return args.GetAnsi(0, &host_->contact_tab); });
  Members().Method("TabList", dispid::kTabList, 0, 0, [this](const DispArgs&, VARIANT* result) {
    const std::string contact = host_->CurrentContact();
    // A list exists only on the notes tab with a current contact.
    if (host_->contact_tab != kNotesTab || contact.empty()) return ObjectResult(result, nullptr);
    return ListResult(result, host_, ListKind::kNotes, contact);
  });
  Members().Method("NewHistory", dispid::kNewHistory, 1, 1, [this](const DispArgs& args, VARIANT* result) {
    SHORT kind = 0;
    if (HRESULT hr = args.GetShort(0, &kind); FAILED(hr)) return hr;
    const std::string contact = host_->CurrentContact();
    // Without a current contact no record is made. The kind becomes the history record's subtype.
    if (contact.empty()) return TextResult(result, "");
    return TextResult(result, host_->store().Add(RecordType::kHistory, contact, kind));
  });
  Members().Method("NewAttachment", dispid::kNewAttachment, 1, 1,
                   [this](const DispArgs& args, VARIANT* result) {
                     std::string file;
                     if (HRESULT hr = args.GetAnsi(0, &file); FAILED(hr)) return hr;
                     const std::string contact = host_->CurrentContact();
                     if (contact.empty()) return TextResult(result, "");
                     const std::string id = host_->store().Add(RecordType::kAttachment, contact, 0, file);
                     // The attachment's name field gets the file's base name. A failure to set it
                     // is not reported.
                     if (!id.empty()) host_->store().SetField(id, field::kName, BaseName(file));
                     return TextResult(result, id);
                   });
}

void ViewObject::AddGroupMembers() {
  Members().Method("ShownTab", dispid::kShownTab, 0, 0,
                   [this](const DispArgs&, VARIANT* result) { return TextResult(result, host_->group_tab); });
  Members().Method("ShowTab", dispid::kShowTab, 1, 1,
                   [this](const DispArgs& args, VARIANT*) { return args.GetAnsi(0, &host_->group_tab); });
  // Builds one handler per list kind. Each handler returns the null object while no group is
  // current.
  auto group_list = [this](ListKind kind) {
    return [this, kind](const DispArgs&, VARIANT* result) {
      if (host_->current_group.empty()) return ObjectResult(result, nullptr);
      return ListResult(result, host_, kind, host_->current_group);
    };
  };
  Members().Method("Activities", dispid::kGroupActivities, 0, 0, group_list(ListKind::kGroupActivities));
  Members().Method("Contacts", dispid::kGroupContacts, 0, 0, group_list(ListKind::kGroupContacts));
}

void ViewObject::AddTaskMembers() {
  Members().Method("Tasks", dispid::kTaskList, 0, 0, [this](const DispArgs&, VARIANT* result) {
    return ListResult(result, host_, ListKind::kTasks, {});
  });
  // A new activity of the current contact: its row in the task list.
  Members().Method("NewActivity", dispid::kView2002, 0, 1, [this](const DispArgs&, VARIANT* result) {
    // The argument is not read.
    const std::string contact = host_->CurrentContact();
    const std::string id = host_->store().Add(RecordType::kActivity, contact);
    if (id.empty()) return E_FAIL;
    host_->store().SetField(id, field::kContactRecordId, contact);
    // Gives the task list's row count minus one.
    return LongResult(result, static_cast<long>(host_->Rows(ListKind::kTasks, {}).size()) - 1);
  });
}

void ViewObject::AddEmailMembers() {
  Members().Method("User", dispid::kEmailUser, 0, 0, [this](const DispArgs&, VARIANT* result) {
    return TextResult(result, host_->email_user);
  });
  Members().Method("SetUser", dispid::kSetEmailUser, 1, 1,
                   [this](const DispArgs& args, VARIANT*) { return args.GetAnsi(0, &host_->email_user); });
  Members().Method("NewMessage", dispid::kNewMessage, 0, 0, [this](const DispArgs&, VARIANT* result) {
    // A message record has no owner. The returned object carries the host and the new id.
    const std::string id = host_->store().Add(RecordType::kMessage);
    if (id.empty()) return E_FAIL;
    auto message = Make<MessageObject>(host_, id);
    return ObjectResult(result, message.Get());
  });
}

}  // namespace kt::act_host
