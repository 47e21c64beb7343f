// The application, its views collection and user, the database object and
// its contact table, and the e-mail message.
#include "objects.h"

#include <strings.h>

#include "act/dispids.h"
#include "results.h"

namespace kt::act_host {

using kt::com::DispArgs;
using kt::com::Make;
namespace dispid = kt::act::dispid;

namespace {

// Gives a new view object only while the host has that type open, else the null object; each call
// makes a fresh ViewObject.
HRESULT ViewResult(VARIANT* result, const std::shared_ptr<Host>& host, int type) {
  if (!host->IsOpen(type)) return ObjectResult(result, nullptr);
  auto view = Make<ViewObject>(host, type);
  return ObjectResult(result, view.Get());
}

// Answers with the store's "email-setup" setting, read at each call.
class UserObject : public kt::com::DispatchObject<IDispatch> {
 public:
  explicit UserObject(std::shared_ptr<Host> host) : host_(std::move(host)) {
    Members().Method("EmailSetup", dispid::kUserEmailSetup, 0, 0, [this](const DispArgs&, VARIANT* result) {
      return TextResult(result, host_->store().Setting("email-setup"));
    });
  }

 private:
  std::shared_ptr<Host> host_;
};

// Holds no view state itself: its members read or change the host's open views, so views objects
// made at different times agree.
class ViewsObject : public kt::com::DispatchObject<IDispatch> {
 public:
  explicit ViewsObject(std::shared_ptr<Host> host) : host_(std::move(host)) {
    // Opens a view of a type (the name is the view's own and only informs) and shows it.
    Members().Method("Open", dispid::kOpenView, 1, 2, [this](const DispArgs& args, VARIANT* result) {
      SHORT type = 0;
      if (HRESULT hr = args.GetShort(0, &type); FAILED(hr)) return hr;
      // An unknown type returns the null object and leaves the current view as it was; a known one
      // is marked open and made current first.
      if (!host_->OpenView(type)) return ObjectResult(result, nullptr);
      return ViewResult(result, host_, type);
    });
    Members().Method("OpenOfType", dispid::kOpenViewOfType, 1, 1,
                     [this](const DispArgs& args, VARIANT* result) {
                       SHORT type = 0;
                       if (HRESULT hr = args.GetShort(0, &type); FAILED(hr)) return hr;
                       // Unlike Open, this neither opens a view nor changes the current one.
                       return ViewResult(result, host_, type);
                     });
    Members().Method("Current", dispid::kCurrentView, 0, 0, [this](const DispArgs&, VARIANT* result) {
      // Goes through ViewResult, so a current view that is not open gives the null object.
      return ViewResult(result, host_, host_->current_view);
    });
    // The open view of a type, or the null object; the flag asks for an open view only, as all are.
    Members().Method("OfType", dispid::kViewOfType, 2, 2, [this](const DispArgs& args, VARIANT* result) {
      bool open_only = false;
      SHORT type = 0;
      // The flag must still read as a boolean, but it does not change the result.
      if (HRESULT hr = args.GetBool(0, &open_only); FAILED(hr)) return hr;
      if (HRESULT hr = args.GetShort(1, &type); FAILED(hr)) return hr;
      return ViewResult(result, host_, type);
    });
  }

 private:
  std::shared_ptr<Host> host_;
};

class ApplicationObject : public kt::com::DispatchObject<IDispatch> {
 public:
  explicit ApplicationObject(std::shared_ptr<Host> host) : host_(std::move(host)) {
    Members().Method("Loaded", dispid::kDatabaseLoaded, 0, 0,
                     [this](const DispArgs&, VARIANT* result) { return BoolResult(result, host_->loaded); });
    Members().Method("DatabaseName", dispid::kDatabaseName, 0, 0, [this](const DispArgs&, VARIANT* result) {
      // The name is empty until the host is loaded, so a client sees no database before then.
      return TextResult(result, host_->loaded ? host_->DatabaseName() : std::string());
    });
    Members().Method("Views", dispid::kViews, 0, 0, [this](const DispArgs&, VARIANT* result) {
      // A fresh views object per call is enough, since it carries only the host pointer.
      auto views = Make<ViewsObject>(host_);
      return ObjectResult(result, views.Get());
    });
    Members().Method("User", dispid::kUser, 0, 0, [this](const DispArgs&, VARIANT* result) {
      auto user = Make<UserObject>(host_);
      return ObjectResult(result, user.Get());
    });
    // A command by number (the client asks for a refresh of the views); nothing to do here.
    Members().Method("Command", dispid::kApp24, 1, 1, [](const DispArgs& args, VARIANT*) {
      SHORT command = 0;
      // The number is only read: the call's result is that of reading it.
      return args.GetShort(0, &command);
    });
  }

 private:
  std::shared_ptr<Host> host_;
};

// The contact table of an open database: the records a look-up found, and a position among them.
class TableObject : public kt::com::DispatchObject<IDispatch> {
 public:
  // Starts with every contact in the store, so a table read before any LookUp walks all contacts;
  // contacts added later are not seen until the next LookUp.
  explicit TableObject(std::shared_ptr<Host> host) : host_(std::move(host)) {
    found_ = host_->store().Ids(RecordType::kContact);
    Members().Method("LookUp", dispid::kTableLookUp, 2, 3, [this](const DispArgs& args, VARIANT*) {
      SHORT number = 0;
      std::string value;
      if (HRESULT hr = args.GetShort(0, &number); FAILED(hr)) return hr;
      if (HRESULT hr = args.GetAnsi(1, &value); FAILED(hr)) return hr;
      // A look-up replaces the found ids and goes back to the first; the optional third argument
      // is not read.
      found_ = host_->store().Find(RecordType::kContact, number, value);
      at_ = 0;
      return S_OK;
    });
    Members().Method("First", dispid::kTableFirst, 0, 0, [this](const DispArgs&, VARIANT*) {
      at_ = 0;
      return S_OK;
    });
    Members().Property("Count", dispid::kTableCount, [this](const DispArgs&, VARIANT* result) {
      return LongResult(result, static_cast<long>(found_.size()));
    });
    Members().Indexed("Field", dispid::kTableField, 1, 1, [this](const DispArgs& args, VARIANT* result) {
      SHORT number = 0;
      if (HRESULT hr = args.GetShort(0, &number); FAILED(hr)) return hr;
      // Past the end, or after an empty find, a field reads as "".
      if (at_ >= found_.size()) return TextResult(result, "");
      return TextResult(result, host_->store().Field(found_[at_], number));
    });
    Members().Method("Next", dispid::kTableNext, 0, 0, [this](const DispArgs&, VARIANT*) {
      // Next stops at found_.size(), the position AtEnd reports; e.g. with 2 ids, three calls
      // leave at_ at 2.
      if (at_ < found_.size()) ++at_;
      return S_OK;
    });
    Members().Property("AtEnd", dispid::kTableAtEnd, [this](const DispArgs&, VARIANT* result) {
      return BoolResult(result, at_ >= found_.size());
    });
  }

 private:
  std::shared_ptr<Host> host_;
  std::vector<std::string> found_;
  std::size_t at_ = 0;
};

// Open succeeds only when the host is loaded and the name matches DatabaseName ignoring case, e.g.
// "contacts" for the default "Contacts".
class DatabaseObject : public kt::com::DispatchObject<IDispatch> {
 public:
  explicit DatabaseObject(std::shared_ptr<Host> host) : host_(std::move(host)) {
    // Opens the host's database when named by its name (without regard to case).
    Members().Method("Open", dispid::kDbOpen, 1, 1, [this](const DispArgs& args, VARIANT* result) {
      std::string name;
      if (HRESULT hr = args.GetAnsi(0, &name); FAILED(hr)) return hr;
      // A failed Open also closes an object that was open before.
      open_ = host_->loaded && strcasecmp(name.c_str(), host_->DatabaseName().c_str()) == 0;
      return BoolResult(result, open_);
    });
    Members().Property("IsOpen", dispid::kDbIsOpen,
                       [this](const DispArgs&, VARIANT* result) { return BoolResult(result, open_); });
    Members().Property("ContactTable", dispid::kDbContactTable, [this](const DispArgs&, VARIANT* result) {
      if (!open_) return ObjectResult(result, nullptr);
      // Each read of ContactTable makes a new table at position 0 over all contacts, so a look-up
      // on one table is not seen through a later read.
      auto table = Make<TableObject>(host_);
      return ObjectResult(result, table.Get());
    });
    Members().Method("Close", dispid::kDbClose, 0, 0, [this](const DispArgs&, VARIANT*) {
      open_ = false;
      return S_OK;
    });
  }

 private:
  std::shared_ptr<Host> host_;
  bool open_ = false;
};

}  // namespace

// Writes a message's parts into fields of record id_ at once; there is no separate save step.
MessageObject::MessageObject(std::shared_ptr<Host> host, std::string id)
    : host_(std::move(host)), id_(std::move(id)) {
  // Makes one handler per field number, binding the number by value so Subject and Body each write
  // their own field.
  auto setter = [this](long number) {
    return [this, number](const DispArgs& args, VARIANT*) {
      std::string text;
      if (HRESULT hr = args.GetAnsi(0, &text); FAILED(hr)) return hr;
      // The text replaces the field; a store that refuses the write gives E_FAIL.
      return host_->store().SetField(id_, number, text) ? S_OK : E_FAIL;
    };
  };
  Members().Method("Subject", dispid::kMessageSubject, 1, 1, setter(kMessageSubjectField));
  Members().Method("Body", dispid::kMessageBody, 1, 1, setter(kMessageBodyField));
  Members().Method("Attach", dispid::kMessageAttach, 1, 1, [this](const DispArgs& args, VARIANT*) {
    std::string file;
    if (HRESULT hr = args.GetAnsi(0, &file); FAILED(hr)) return hr;
    std::string files = host_->store().Field(id_, kMessageFilesField);
    // Attached files are kept as one field of newline-separated names; e.g. attaching "b" after
    // "a" stores "a\nb", with no leading newline before the first.
    if (!files.empty()) files += '\n';
    return host_->store().SetField(id_, kMessageFilesField, files + file) ? S_OK : E_FAIL;
  });
}

// Each request makes a new application object, and QueryInterface decides which interface the
// caller receives.
HRESULT CreateApplication(std::shared_ptr<Host> host, REFIID riid, void** ppv) {
  return Make<ApplicationObject>(std::move(host))->QueryInterface(riid, ppv);
}

HRESULT CreateDatabase(std::shared_ptr<Host> host, REFIID riid, void** ppv) {
  return Make<DatabaseObject>(std::move(host))->QueryInterface(riid, ppv);
}

}  // namespace kt::act_host
