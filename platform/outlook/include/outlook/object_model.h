// Typed wrappers over the Outlook object model as the client calls it: each
// class holds one automation object of an Outlook host and calls its members
// by dispatch id (outlook/dispids.h) through kt::com::Invoke.
//
//   kt::outlook::_Application app;
//   if (FAILED(kt::outlook::_Application::Create(&app))) return;
//   kt::outlook::_NameSpace ns = app.GetNamespace("MAPI");
//   ns.Logon();
//   kt::outlook::_Inspector inspector = app.ActiveInspector();
//   ...
//   ns.Logoff();
//
// A member that gives an object gives an empty wrapper (false) when the call
// fails or the host answers with no object; a text member gives an empty
// text on failure. Calls on an empty wrapper fail with E_POINTER.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "com/invoke.h"
#include "com/variant_value.h"
#include "outlook/dispids.h"

namespace kt::outlook {

using kt::com::Variant;

// One automation object; the base of every wrapper.
class Object {
 public:
  Object() = default;
  explicit Object(ComPtr<IDispatch> object) : object_(std::move(object)) {}

  IDispatch* Dispatch() const { return object_.Get(); }
  explicit operator bool() const { return object_ != nullptr; }
  void Release() { object_.Reset(); }

  // A text property by member name ("MessageClass"): S_OK with *text, or the failure.
  HRESULT GetTextByName(std::string_view name, std::string* text) const;

 protected:
  HRESULT Call(DISPID id, Variant* result, std::initializer_list<Variant> args = {}) const;
  HRESULT Get(DISPID id, Variant* result, std::initializer_list<Variant> args = {}) const;
  HRESULT Put(DISPID id, const Variant& value) const;
  // The object a method (or, with `get`, a property) gives; null on failure.
  ComPtr<IDispatch> ObjectOf(DISPID id, bool get, std::initializer_list<Variant> args = {}) const;
  // A text property; empty on failure.
  std::string Text(DISPID id) const;

 private:
  ComPtr<IDispatch> object_;
};

class MAPIFolder : public Object {
 public:
  using Object::Object;
  // The folder's items: the source of contact queries.
  ComPtr<IDispatch> Items() const { return ObjectOf(dispid::kItems, true); }
  bool WebViewOn() const;
  // The folder's name ("Sent Items"), and the folder that holds it.
  HRESULT Name(std::string* name) const { return GetTextByName("Name", name); }
  MAPIFolder Parent() const { return MAPIFolder(ObjectOf(dispid::kParent, true)); }
};

class Selection : public Object {
 public:
  using Object::Object;
  long Count() const;
  // Item `index`, counted from 1.
  Object Item(long index) const {
    return Object(ObjectOf(dispid::kItem, false, {Variant(static_cast<int>(index))}));
  }
};

class _Explorer : public Object {
 public:
  using Object::Object;
  MAPIFolder CurrentFolder() const { return MAPIFolder(ObjectOf(dispid::kCurrentFolder, true)); }
  kt::outlook::Selection Selection() const {
    return kt::outlook::Selection(ObjectOf(dispid::kSelection, true));
  }
};

class _Inspector : public Object {
 public:
  using Object::Object;
  Object CurrentItem() const { return Object(ObjectOf(dispid::kCurrentItem, true)); }
};

class _NameSpace : public Object {
 public:
  using Object::Object;
  // Logon with the profile, password and new-session arguments missing and
  // ShowDialog as given (missing by default).
  HRESULT Logon(const Variant& show_dialog = Variant::Missing()) const;
  HRESULT Logoff() const { return Call(dispid::kLogoff, nullptr); }
  MAPIFolder GetDefaultFolder(long folder) const {
    return MAPIFolder(ObjectOf(dispid::kGetDefaultFolder, false, {Variant(static_cast<int>(folder))}));
  }
  // The item of `entry_id`; a StoreID that is empty or "0" is passed as missing.
  Object GetItemFromID(std::string_view entry_id, std::string_view store_id) const;
};

class _ContactItem : public Object {
 public:
  using Object::Object;
  // One of the contact's text fields by dispatch id (FullName, CompanyName,
  // the telephone numbers); empty when it is empty or cannot be read.
  std::string Field(DISPID id) const { return Text(id); }
  std::string FullName() const { return Text(dispid::kFullName); }
  std::string CompanyName() const { return Text(dispid::kCompanyName); }
};

class Attachments : public Object {
 public:
  using Object::Object;
  HRESULT Add(std::string_view source, long type, long position, std::string_view display_name) const;
  // The file at `source`, with the type, position and display name left out.
  HRESULT Add(std::string_view source) const {
    return Call(dispid::kAttachmentsAdd, nullptr,
                {Variant(source), Variant::Missing(), Variant::Missing(), Variant::Missing()});
  }
};

class Links : public Object {
 public:
  using Object::Object;
  HRESULT Add(IDispatch* item) const { return Call(dispid::kLinksAdd, nullptr, {Variant(item)}); }
};

// What the journal, mail and appointment items have in common.
class ItemWithBody : public Object {
 public:
  using Object::Object;
  HRESULT PutSubject(std::string_view text) const { return Put(dispid::kSubject, Variant(text)); }
  HRESULT PutBody(std::string_view text) const { return Put(dispid::kBody, Variant(text)); }
};

class _JournalItem : public ItemWithBody {
 public:
  using ItemWithBody::ItemWithBody;
  HRESULT PutType(std::string_view type) const { return Put(dispid::kType, Variant(type)); }
  HRESULT PutStart(DATE when) const { return Put(dispid::kStart, Variant::Date(when)); }
  HRESULT PutEnd(DATE when) const { return Put(dispid::kEnd, Variant::Date(when)); }
  HRESULT PutDuration(long minutes) const {
    return Put(dispid::kDuration, Variant(static_cast<int>(minutes)));
  }
  kt::outlook::Attachments Attachments() const {
    return kt::outlook::Attachments(ObjectOf(dispid::kAttachments, true));
  }
  kt::outlook::Links Links() const { return kt::outlook::Links(ObjectOf(dispid::kLinks, true)); }
  // Close(0) saves the item.
  HRESULT Close(long save_mode) const {
    return Call(dispid::kClose, nullptr, {Variant(static_cast<int>(save_mode))});
  }
};

class _MailItem : public ItemWithBody {
 public:
  using ItemWithBody::ItemWithBody;
  HRESULT PutTo(std::string_view to) const { return Put(dispid::kTo, Variant(to)); }
  kt::outlook::Attachments Attachments() const {
    return kt::outlook::Attachments(ObjectOf(dispid::kAttachments, true));
  }
  HRESULT Display(const Variant& modal = Variant::Missing()) const {
    return Call(dispid::kDisplay, nullptr, {modal});
  }
};

class _AppointmentItem : public ItemWithBody {
 public:
  using ItemWithBody::ItemWithBody;
  HRESULT Display(const Variant& modal = Variant::Missing()) const {
    return Call(dispid::kDisplay, nullptr, {modal});
  }
};

class _Application : public Object {
 public:
  using Object::Object;
  // "Outlook.Application", as a client of the running host creates it.
  static HRESULT Create(_Application* out);

  _Explorer ActiveExplorer() const { return _Explorer(ObjectOf(dispid::kActiveExplorer, false)); }
  _Inspector ActiveInspector() const { return _Inspector(ObjectOf(dispid::kActiveInspector, false)); }
  _NameSpace GetNamespace(std::string_view type) const {
    return _NameSpace(ObjectOf(dispid::kGetNamespace, false, {Variant(type)}));
  }
  // A new item of kMailItem, kAppointmentItem or kJournalItem.
  Object CreateItem(long type) const {
    return Object(ObjectOf(dispid::kCreateItem, false, {Variant(static_cast<int>(type))}));
  }
};

}  // namespace kt::outlook
