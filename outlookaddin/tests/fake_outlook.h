// A small Outlook object model for the add-in's in-process tests: an
// application with explorers and inspectors whose collections fire
// NewExplorer and NewInspector, items with a message class, a class number
// and a folder, and command bars that record which bar was deleted. It is
// registered as Outlook's Application class, so the add-in's olApp finds it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "com/classes.h"
#include "com/connection_point.h"
#include "com/dispatch_object.h"
#include "outlook/dispids.h"
#include "outlook/office.h"

namespace fake_outlook {

using kt::com::DispArgs;
using kt::com::Variant;
namespace dispid = kt::outlook::dispid;

// Copies the value and detaches the copy into the out-parameter, so the caller keeps its own value
// and the result belongs to whoever receives it; it never reports a failure.
inline HRESULT Give(const Variant& value, VARIANT* result) {
  Variant(value).Detach(result);
  return S_OK;
}

// Each helper registers a getter named "P" plus the dispid that reads its field through a pointer
// at call time, so a later change to the field shows in the next get. The field must live as long
// as the object.
class Object : public kt::com::DispatchObject<IDispatch> {
 protected:
  void Text(DISPID id, const std::string* field) {
    Members().Property("P" + std::to_string(id), id,
                       [field](const DispArgs&, VARIANT* r) { return Give(Variant(*field), r); });
  }
  void Number(DISPID id, const long* field) {
    Members().Property("P" + std::to_string(id), id, [field](const DispArgs&, VARIANT* r) {
      return Give(Variant(static_cast<int>(*field)), r);
    });
  }
  // Only a raw pointer is captured, so the subclass must hold its own reference to the child to
  // keep it alive.
  void Child(DISPID id, IDispatch* object) {
    Members().Property("P" + std::to_string(id), id,
                       [object](const DispArgs&, VARIANT* r) { return Give(Variant(object), r); });
  }
};

class Folder : public Object {
 public:
  explicit Folder(std::string name) : name(std::move(name)) { Text(DISPID_VALUE, &this->name); }
  std::string name;
};

class Item : public Object {
 public:
  Item(std::string messageClass, long kind, IDispatch* folder)
      : messageClass(std::move(messageClass)), kind(kind) {
    Text(dispid::kMessageClass, &this->messageClass);
    Number(dispid::kClass, &this->kind);
    // Holding the folder here keeps alive the raw pointer that the Parent getter below returns.
    folder_ = ComPtr<IDispatch>(folder);
    Child(dispid::kParent, folder_.Get());
  }
  std::string messageClass;
  long kind;

 private:
  ComPtr<IDispatch> folder_;
};

// A command bar collection whose bars record their deletion by name.
class Bars : public Object {
 public:
  // Every Item call makes a fresh Bar for the name passed, so two lookups of one name give two
  // objects. A Delete on either adds the name to the shared list, once per call.
  explicit Bars(std::vector<std::string>* deleted) {
    Members().Indexed("Item", kt::office::bardispid::kItem, 1, 1,
                      [deleted](const DispArgs& args, VARIANT* r) {
                        std::string name;
                        args.GetAnsi(0, &name);
                        auto bar = kt::com::Make<Bar>(name, deleted);
                        return Give(Variant(static_cast<IDispatch*>(bar.Get())), r);
                      });
  }

 private:
  class Bar : public Object {
   public:
    Bar(std::string name, std::vector<std::string>* deleted) {
      Members().Method("Delete", kt::office::bardispid::kBarDelete, 0, 0,
                       [name, deleted](const DispArgs&, VARIANT*) {
                         deleted->push_back(name);
                         return S_OK;
                       });
    }
  };
};

class Explorer : public Object {
 public:
  // deletedBars is declared before bars_, so it already exists when its address is handed to Bars
  // here.
  Explorer() : bars_(kt::com::Make<Bars>(&deletedBars)) { Child(dispid::kCommandBars, bars_.Get()); }
  std::vector<std::string> deletedBars;

 private:
  ComPtr<Bars> bars_;
};

class Inspector : public Object {
 public:
  Inspector(IDispatch* item, std::string caption, bool wordMail = false, long left = 10, long top = 20)
      : caption(std::move(caption)), wordMail(wordMail), left(left), top(top), item_(item) {
    Child(dispid::kCurrentItem, item_.Get());
    Text(DISPID_VALUE, &this->caption);
    // Reads the member at call time, so a test can switch the window to WordMail after it is
    // built.
    Members().Property("IsWordMail", dispid::kIsWordMail,
                       [this](const DispArgs&, VARIANT* r) { return Give(Variant(this->wordMail), r); });
    Number(dispid::kLeft, &this->left);
    Number(dispid::kTop, &this->top);
  }
  std::string caption;
  bool wordMail;
  long left;
  long top;

 private:
  ComPtr<IDispatch> item_;
};

// Explorers or Inspectors: Count, Item(i) and the New... event.
class Windows : public kt::com::DispatchObject<IDispatch, IConnectionPointContainer> {
 public:
  // Count and Item read the live windows vector. Windows added straight to the vector appear in
  // both but fire no event.
  explicit Windows(REFIID events) : events_(*this, events) {
    Members().Property("Count", dispid::kCount, [this](const DispArgs&, VARIANT* r) {
      return Give(Variant(static_cast<int>(windows.size())), r);
    });
    Members().Method("Item", dispid::kItem, 1, 1, [this](const DispArgs& args, VARIANT* r) {
      LONG index = 0;
      args.GetLong(0, &index);
      // The index is 1-based: with two windows Item(1) and Item(2) answer, while Item(0) or
      // Item(3) give DISP_E_BADINDEX.
      if (index < 1 || index > static_cast<LONG>(windows.size())) return DISP_E_BADINDEX;
      return Give(Variant(windows[static_cast<std::size_t>(index - 1)].Get()), r);
    });
  }
  // Enumeration is unsupported, so sinks must connect through FindConnectionPoint with the events
  // IID given at construction.
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** e) override {
    *e = nullptr;
    return E_NOTIMPL;
  }
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** cp) override {
    return kt::com::FindConnectionPointIn(riid, cp, {&events_});
  }
  // Adds a window and fires the New... event with it.
  void Open(IDispatch* window) {
    // The window joins the list before the event fires, so a sink that reads Count or Item during
    // the event already sees it.
    windows.emplace_back(window);
    events_.Fire(kt::office::eventdispid::kNewExplorer, {Variant(window)});
  }
  std::size_t Sinks() const { return events_.SinkCount(); }
  std::vector<ComPtr<IDispatch>> windows;

 private:
  kt::com::ConnectionPoint events_;
};

class Application : public Object {
 public:
  Application()
      : explorers(kt::com::Make<Windows>(kt::office::DIID_ExplorersEvents)),
        inspectors(kt::com::Make<Windows>(kt::office::DIID_InspectorsEvents)) {
    Child(dispid::kExplorers, explorers.Get());
    Child(dispid::kInspectors, inspectors.Get());
    // The getter reads the version string at call time, so tests can set another version before
    // the add-in asks for it.
    Text(dispid::kVersion, &version);
    // Returns whatever is stored when the property is read, which may be empty if no active window
    // was set.
    Members().Property("ActiveExplorer", dispid::kActiveExplorer, [this](const DispArgs&, VARIANT* r) {
      return Give(Variant(activeExplorer.Get()), r);
    });
    Members().Property("ActiveInspector", dispid::kActiveInspector, [this](const DispArgs&, VARIANT* r) {
      return Give(Variant(activeInspector.Get()), r);
    });
  }
  ComPtr<Windows> explorers;
  ComPtr<Windows> inspectors;
  ComPtr<IDispatch> activeExplorer;
  ComPtr<IDispatch> activeInspector;
  std::string version = "11.0.6568";
};

// Makes `app` what creating Outlook's Application gives, while this lives.
inline kt::com::ClassRegistration RegisterApplication(Application* app) {
  // The lambda's copy of the reference keeps the application alive for as long as the registration
  // lives. Every creation then queries this one object, so the add-in and the test share the same
  // instance.
  ComPtr<Application> held(app);
  return kt::com::RegisterProcessClass(
      kt::com::ClassEntry{kt::office::CLSID_OutlookApplication, "Outlook.Application",
                          [held](REFIID riid, void** ppv) { return held->QueryInterface(riid, ppv); }});
}

}  // namespace fake_outlook
