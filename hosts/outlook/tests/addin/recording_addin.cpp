// The test add-in library described in recording_addin.h.
#include "recording_addin.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "com/classes.h"
#include "com/connection_point.h"
#include "com/dispatch_object.h"
#include "com/invoke.h"
#include "outlook/dispids.h"
#include "outlook/office.h"
#include "win32/bstr.h"
#include "win32/dialog.h"
#include "win32/message_box.h"

namespace {

namespace ev = kt::office::eventdispid;
namespace d = kt::outlook::dispid;
using kt::com::Variant;

kt::com::ServerModule g_module;

// Appends one line to the file named by KT_TEST_ADDIN_LOG, opening and closing it for each line so
// that every line is written before the next event comes; without the variable, or when the file
// cannot be opened, the line is dropped.
void Log(const std::string& line) {
  const char* path = std::getenv("KT_TEST_ADDIN_LOG");
  if (!path) return;
  if (std::FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

// A null object or a failed call leaves `result` as it was constructed, so callers see a type they
// do not expect and fall back to their defaults.
Variant Get(IDispatch* object, DISPID dispid) {
  Variant result;
  if (object) kt::com::Invoke(object, dispid, DISPATCH_PROPERTYGET, &result);
  return result;
}

// Only a BSTR answer is turned from UTF-16 into UTF-8; any other type, or a failed read, gives an
// empty string.
std::string Text(IDispatch* object, DISPID dispid) {
  Variant value = Get(object, dispid);
  return value.vt == VT_BSTR ? kt::com::Utf8FromUtf16(kt::com::BstrView(value.bstrVal)) : std::string();
}

// VT_BOOL maps to 1 or 0 and VT_I4 to its value; anything else, such as the Count of a null
// collection, logs as -1.
long Number(IDispatch* object, DISPID dispid) {
  Variant value = Get(object, dispid);
  if (value.vt == VT_BOOL) return value.boolVal ? 1 : 0;
  return value.vt == VT_I4 ? value.lVal : -1;
}

// An event sink for one outgoing interface: every event goes to `handler`.
class Sink : public kt::com::ComObject<IDispatch> {
 public:
  using Handler = std::function<void(DISPID, DISPPARAMS*)>;
  Sink(REFIID outgoing, Handler handler) : outgoing_(outgoing), handler_(std::move(handler)) {}

  // No type information and no names: a connection point reaches this sink by dispid alone.
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  // Every dispid goes to the handler, which reads its arguments from `params`; the call answers
  // S_OK whatever the handler did, and sets no result.
  HRESULT Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                 UINT*) override {
    handler_(dispid, params);
    return S_OK;
  }

 protected:
  // Only the outgoing interface this sink was made for is answered here, so an Advise for another
  // interface does not find it.
  void* FindInterface(REFIID riid) override {
    return riid == outgoing_ ? static_cast<IDispatch*>(this) : nullptr;
  }

 private:
  // The IID is kept by value, so the REFIID passed to the constructor need not outlive it.
  const IID outgoing_;
  Handler handler_;
};

// Everything OnDisconnection needs to Unadvise one sink; the ComPtr keeps the source alive until
// then.
struct Connection {
  ComPtr<IDispatch> source;
  IID outgoing;
  DWORD cookie = 0;
};

// The add-in itself: it logs its connection lifecycle and every window and item event. The actions
// in KT_TEST_ADDIN_ACTIONS make it add bars, show a box or dialog, close an inspector or cancel an
// item event.
class Recorder : public kt::com::DispatchObject<kt::office::IDTExtensibility2> {
 public:
  // Actions are read before anything is hooked, because the handlers consult them. Explorers and
  // Inspectors are hooked so that every window opened later gets its own sinks.
  HRESULT OnConnection(IDispatch* application, long mode, IDispatch* instance, SAFEARRAY** custom) override {
    app_ = application;
    ReadActions();
    ComPtr<IDispatch> explorers = Get(application, d::kExplorers).ToDispatch();
    ComPtr<IDispatch> inspectors = Get(application, d::kInspectors).ToDispatch();
    ComPtr<IDispatch> created;
    long appExplorers = -1;
    // Creating the application class from inside the add-in gives app-explorers, its
    // Explorers.Count; it stays -1 when creation fails.
    if (SUCCEEDED(CoCreateInstance(kt::office::CLSID_OutlookApplication, nullptr, CLSCTX_ALL, IID_IDispatch,
                                   reinterpret_cast<void**>(created.GetAddressOf())))) {
      ComPtr<IDispatch> theirs = Get(created.Get(), d::kExplorers).ToDispatch();
      appExplorers = Number(theirs.Get(), d::kCount);
    }
    std::ostringstream line;
    line << "OnConnection mode=" << mode << " progid=" << Text(instance, kt::office::addindispid::kProgId)
         << " explorers=" << Number(explorers.Get(), d::kCount)
         << " version=" << Text(application, d::kVersion) << " app-explorers=" << appExplorers
         << " custom=" << (custom && *custom ? "array" : "none");
    Log(line.str());
    // Only a call with exactly one VT_DISPATCH argument counts as a new window; any other shape is
    // ignored.
    Hook(explorers.Get(), kt::office::DIID_ExplorersEvents, [this](DISPID, DISPPARAMS* p) {
      if (p->cArgs == 1 && p->rgvarg[0].vt == VT_DISPATCH) NewExplorer(p->rgvarg[0].pdispVal);
    });
    Hook(inspectors.Get(), kt::office::DIID_InspectorsEvents, [this](DISPID, DISPPARAMS* p) {
      if (p->cArgs == 1 && p->rgvarg[0].vt == VT_DISPATCH) NewInspector(p->rgvarg[0].pdispVal);
    });
    return S_OK;
  }
  // Unadvises every sink hooked since connection: the collections, each window, item and button.
  // Sinks are removed only here, so the list grows with every window opened.
  HRESULT OnDisconnection(long mode, SAFEARRAY**) override {
    Log("OnDisconnection mode=" + std::to_string(mode));
    for (Connection& c : connections_) kt::com::Unadvise(c.source.Get(), c.outgoing, c.cookie);
    connections_.clear();
    app_.Reset();
    return S_OK;
  }
  HRESULT OnAddInsUpdate(SAFEARRAY**) override { return S_OK; }
  HRESULT OnStartupComplete(SAFEARRAY**) override {
    Log("OnStartupComplete");
    return S_OK;
  }
  HRESULT OnBeginShutdown(SAFEARRAY**) override {
    Log("OnBeginShutdown");
    return S_OK;
  }

 private:
  // Splits the variable on commas into a set: "bar,cancel-Send" gives {"bar", "cancel-Send"}. A
  // missing or empty variable gives no actions, and repeated tokens collapse into one.
  void ReadActions() {
    const char* actions = std::getenv("KT_TEST_ADDIN_ACTIONS");
    std::istringstream in(actions ? actions : "");
    for (std::string token; std::getline(in, token, ',');) actions_.insert(token);
  }

  // A null source is skipped. A connection is kept only when Advise succeeds, so OnDisconnection
  // unadvises just what was advised.
  void Hook(IDispatch* source, REFIID outgoing, Sink::Handler handler) {
    if (!source) return;
    ComPtr<Sink> sink = kt::com::Make<Sink>(outgoing, std::move(handler));
    Connection c{ComPtr<IDispatch>(source), outgoing, 0};
    if (SUCCEEDED(kt::com::Advise(source, static_cast<IDispatch*>(sink.Get()), outgoing, &c.cookie)))
      connections_.push_back(std::move(c));
  }

  // With the "bar" action: a temporary bar "Recorder" with one button "Note"
  // whose clicks are logged; deleted again when its window closes.
  void AddBar(const std::string& name, IDispatch* window) {
    // Without the "bar" action no window gets a bar.
    if (!actions_.count("bar")) return;
    namespace b = kt::office::bardispid;
    ComPtr<IDispatch> bars = Get(window, d::kCommandBars).ToDispatch();
    Variant bar, button, ignored;
    // The arguments follow CommandBars.Add: name, position, MenuBar false and Temporary true.
    if (!bars ||
        FAILED(kt::com::Invoke(bars.Get(), b::kAdd, DISPATCH_METHOD, &bar,
                               {Variant("Recorder"), Variant(static_cast<int>(kt::office::msoBarTop)),
                                Variant(false), Variant(true)}))) {
      Log(name + " no bar");
      return;
    }
    // Failures to show the bar or to set the caption are ignored; only a missing bar is logged.
    kt::com::Invoke(bar.ToDispatch().Get(), b::kBarVisible, DISPATCH_PROPERTYPUT, &ignored, {Variant(true)});
    ComPtr<IDispatch> controls = Get(bar.ToDispatch().Get(), b::kControls).ToDispatch();
    if (!controls || FAILED(kt::com::Invoke(controls.Get(), b::kControlsAdd, DISPATCH_METHOD, &button,
                                            {Variant(static_cast<int>(kt::office::msoControlButton))}))) {
      return;
    }
    ComPtr<IDispatch> control = button.ToDispatch();
    kt::com::Invoke(control.Get(), b::kCaption, DISPATCH_PROPERTYPUT, &ignored, {Variant("Note")});
    // The click handler captures `name` by value, so each window's clicks are logged under its own
    // name.
    Hook(control.Get(), kt::office::DIID_CommandBarButtonEvents,
         [name](DISPID, DISPPARAMS*) { Log(name + " Click"); });
  }

  // Finds the bar by its name through Item, called as a method or a property get. When there is no
  // such bar, nothing is deleted.
  static void DeleteBar(IDispatch* window) {
    ComPtr<IDispatch> bars = Get(window, d::kCommandBars).ToDispatch();
    Variant bar, ignored;
    if (bars &&
        SUCCEEDED(kt::com::Invoke(bars.Get(), kt::office::bardispid::kItem,
                                  DISPATCH_METHOD | DISPATCH_PROPERTYGET, &bar, {Variant("Recorder")}))) {
      kt::com::Invoke(bar.ToDispatch().Get(), kt::office::bardispid::kBarDelete, DISPATCH_METHOD, &ignored);
    }
  }

  // Names count up for each Recorder, so the first explorer logs as "explorer1".
  void NewExplorer(IDispatch* explorer) {
    const std::string name = "explorer" + std::to_string(++explorers_);
    Log("NewExplorer " + name);
    AddBar(name, explorer);
    ComPtr<IDispatch> held(explorer);
    ComPtr<IDispatch> app = app_;
    // `held` and `app` are captured as ComPtrs, keeping the explorer and the application alive for
    // as long as this sink stays hooked.
    Hook(explorer, kt::office::DIID_ExplorerEvents, [name, held, app](DISPID dispid, DISPPARAMS*) {
      switch (dispid) {
        case ev::kActivate:
          Log(name + " Activate");
          break;
        case ev::kFolderSwitch:
          Log(name + " FolderSwitch");
          break;
        case ev::kSelectionChange: {
          ComPtr<IDispatch> selection = Get(held.Get(), d::kSelection).ToDispatch();
          Log(name + " SelectionChange selection=" + std::to_string(Number(selection.Get(), d::kCount)));
          break;
        }
        // Close logs the application's Explorers.Count and whether ActiveExplorer is non-null at
        // that moment, then deletes this window's bar.
        case ev::kWindowClose: {
          ComPtr<IDispatch> explorers = Get(app.Get(), d::kExplorers).ToDispatch();
          const bool active = Get(app.Get(), d::kActiveExplorer).pdispVal != nullptr;
          Log(name + " Close explorers=" + std::to_string(Number(explorers.Get(), d::kCount)) +
              " active=" + (active ? "1" : "0"));
          DeleteBar(held.Get());
          break;
        }
        default:
          Log(name + " event " + std::to_string(dispid));
      }
    });
  }

  // The caption is the inspector's default property (DISPID_VALUE); the item's class and
  // IsWordMail are logged with it.
  void NewInspector(IDispatch* inspector) {
    const std::string name = "inspector" + std::to_string(++inspectors_);
    ComPtr<IDispatch> item = Get(inspector, d::kCurrentItem).ToDispatch();
    Log("NewInspector " + name + " class=" + std::to_string(Number(item.Get(), d::kClass)) + " caption=\"" +
        Text(inspector, DISPID_VALUE) + "\" wordmail=" + std::to_string(Number(inspector, d::kIsWordMail)));
    AddBar(name, inspector);
    ComPtr<IDispatch> window(inspector);
    Hook(inspector, kt::office::DIID_InspectorEvents, [name, window](DISPID dispid, DISPPARAMS*) {
      Log(name + (dispid == ev::kActivate ? " Activate" : dispid == ev::kWindowClose ? " Close" : " event"));
      if (dispid == ev::kWindowClose) DeleteBar(window.Get());
    });
    // The item sink captures `this` so that ItemEvent can consult the actions; OnDisconnection
    // unadvises it with the rest.
    Hook(item.Get(), kt::office::DIID_ItemEvents,
         [this, name, window](DISPID dispid, DISPPARAMS* p) { ItemEvent(name, window.Get(), dispid, p); });
  }

  // TRUE on WM_INITDIALOG; IDOK ends the dialog with IDOK. Every WM_COMMAND counts as handled, and
  // any other message does not.
  static INT_PTR CALLBACK OkOnlyDialog(HWND dialog, UINT msg, WPARAM wparam, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg == WM_COMMAND && LOWORD(wparam) == IDOK) EndDialog(dialog, IDOK);
    return msg == WM_COMMAND;
  }

  // An unknown dispid is named "event" plus its number, for example "event42". The action names
  // are built from the event's name, such as "box-on-Send", "dialog-on-Open", "close-in-Write" or
  // "cancel-Send".
  void ItemEvent(const std::string& name, IDispatch* inspector, DISPID dispid, DISPPARAMS* p) {
    static const std::pair<DISPID, const char*> kNames[] = {
        {ev::kRead, "Read"}, {ev::kWrite, "Write"}, {ev::kOpen, "Open"},         {ev::kItemClose, "Close"},
        {ev::kSend, "Send"}, {ev::kReply, "Reply"}, {ev::kReplyAll, "ReplyAll"}, {ev::kForward, "Forward"}};
    std::string event = "event" + std::to_string(dispid);
    for (const auto& [id, text] : kNames) {
      if (id == dispid) event = text;
    }
    Log(name + " item " + event);
    if (actions_.count("box-on-" + event)) {
      const int answer =
          MessageBoxA(nullptr, (event + " " + Text(inspector, DISPID_VALUE)).c_str(), "Recorder", MB_OK);
      // The box's return value is logged, so a test sees how the host answered it.
      Log(name + " box answer=" + std::to_string(answer));
    }
    if (actions_.count("dialog-on-" + event)) {
      // A modal dialog with only OK: it waits until answered (or ended).
      kt::ui::DialogTemplate dialog;
      dialog.caption = "Recorder Dialog";
      dialog.cx = 120;
      dialog.cy = 40;
      dialog.items.push_back(
          {.id = IDOK, .kind = "Button", .text = "OK", .x = 35, .y = 12, .cx = 50, .cy = 14});
      // The result is logged, so a test can tell a dialog answered with OK apart from one that was
      // ended.
      const INT_PTR result = DialogBoxIndirectParamA(nullptr, &dialog, nullptr, &OkOnlyDialog, 0);
      Log(name + " dialog result=" + std::to_string(result));
    }
    // Closing inside Send saves the item; closing inside any other event discards it.
    if (actions_.count("close-in-" + event)) {
      Variant ignored;
      kt::com::Invoke(
          inspector, d::kInspectorClose, DISPATCH_METHOD, &ignored,
          {Variant(static_cast<int>(event == "Send" ? kt::outlook::olSave : kt::outlook::olDiscard))});
    }
    // Cancel is the last argument (rgvarg[0]) of every item event but Read.
    if (actions_.count("cancel-" + event) && p->cArgs > 0 && p->rgvarg[0].vt == (VT_BYREF | VT_BOOL))
      *p->rgvarg[0].pboolVal = VARIANT_TRUE;
  }

  // Holds a count on the module while the object lives, so DllCanUnloadNow answers no until it is
  // released.
  kt::com::ModuleRef lock_{g_module};
  ComPtr<IDispatch> app_;
  std::set<std::string> actions_;
  std::vector<Connection> connections_;
  // Counters for the window names; they are never reset, so names stay unique across all windows.
  int explorers_ = 0;
  int inspectors_ = 0;
};

// Logs and then refuses its connection; every other call is inherited from Recorder.
class Failing : public Recorder {
 public:
  HRESULT OnConnection(IDispatch*, long, IDispatch*, SAFEARRAY**) override {
    Log("Failing OnConnection");
    return E_FAIL;
  }
};

// An IDispatch object without IDTExtensibility2: it can be created but not connected as an add-in.
class Plain : public kt::com::DispatchObject<IDispatch> {
  kt::com::ModuleRef lock_{g_module};
};

struct ClassInfo {
  const CLSID& clsid;
  const char* progId;
  kt::com::ClassFactory::Creator create;
};

// A static table shared by DllGetClassObject and the (un)registration functions, made once on
// first use.
const std::vector<ClassInfo>& Classes() {
  static const std::vector<ClassInfo> classes = {
      {recording_addin::kRecorderClsid, recording_addin::kRecorderProgId, kt::com::CreatorOf<Recorder>()},
      {recording_addin::kFailingClsid, recording_addin::kFailingProgId, kt::com::CreatorOf<Failing>()},
      {recording_addin::kPlainClsid, recording_addin::kPlainProgId, kt::com::CreatorOf<Plain>()},
  };
  return classes;
}

// modulePath comes from the address of this function, which names the library that holds it.
kt::com::InprocServerInfo Registration(const ClassInfo& c) {
  kt::com::InprocServerInfo info;
  info.clsid = c.clsid;
  info.description = c.progId;
  info.progId = c.progId;
  info.modulePath = kt::com::ModulePath(reinterpret_cast<const void*>(&Registration));
  return info;
}

}  // namespace

extern "C" {

// Makes a new factory on every call, holding g_module; a CLSID that is not in the table gets
// CLASS_E_CLASSNOTAVAILABLE.
HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  for (const ClassInfo& c : Classes()) {
    if (rclsid != c.clsid) continue;
    ComPtr<kt::com::ClassFactory> factory = kt::com::Make<kt::com::ClassFactory>(c.create, &g_module);
    return factory->QueryInterface(riid, ppv);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT DllCanUnloadNow() { return g_module.CanUnloadNow(); }

// Stops at the first failure; classes registered before it stay registered.
HRESULT DllRegisterServer() {
  for (const ClassInfo& c : Classes()) {
    if (HRESULT hr = kt::com::RegisterInprocServer(Registration(c)); FAILED(hr)) return hr;
  }
  return S_OK;
}

// Failures are ignored, so this always answers S_OK.
HRESULT DllUnregisterServer() {
  for (const ClassInfo& c : Classes()) kt::com::UnregisterInprocServer(Registration(c));
  return S_OK;
}

}  // extern "C"
