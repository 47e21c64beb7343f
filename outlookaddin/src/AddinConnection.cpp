// The connection class Outlook creates, the add-in object it works through,
// and the add-in's reference to Outlook's Application.
#include "AddinConnection.h"

#include <atomic>
#include <string>

#include "ComCalls.h"
#include "EventSink.h"
#include "ProgramStart.h"
#include "WrapperLists.h"
#include "com/invoke.h"
#include "com/variant_value.h"
#include "modGlobals.h"
#include "outlook/dispids.h"
#include "outlook/office.h"
#include "win32/handles.h"
#include "win32/process.h"
#include "win32/sync.h"
#include "win32/thread.h"
#include "win32/window.h"

namespace tessaroval_addin {

using kt::com::Variant;
using modGlobals::WriteLog;

// Set by OnConnection from the add-in instance's ProgId; StartMonitor passes it to the monitor
// program as one quoted argument after /n.
std::string gProgId;
std::shared_ptr<OutAddIn> gBaseClass;

namespace {

// Raised and lowered by the LiveObject member of each COM object below. LiveObjects reads it for
// DllCanUnloadNow, so the count follows each object's lifetime exactly.
std::atomic<long> gLiveObjects{0};

// Counts a live object of the library for DllCanUnloadNow.
struct LiveObject {
  LiveObject() { gLiveObjects.fetch_add(1); }
  ~LiveObject() { gLiveObjects.fetch_sub(1); }
  LiveObject(const LiveObject&) = delete;
  LiveObject& operator=(const LiveObject&) = delete;
};

// A function-local static, so olApp and ReleaseOlApp share one pointer that exists from its first
// use, whatever the order of static initialization.
ComPtr<IDispatch>& Application() {
  static ComPtr<IDispatch> application;
  return application;
}

// Created with initial ownership in InitHandler. Its handle lives in mlngHMutex until
// UnInitHandler or the destructor closes it.
constexpr char kMutexName[] = "TessarovalOutlAddin";
// Starts with a backslash so it can be appended straight to gInstallPath.
constexpr char kMonitorProgram[] = "\\Sentiwatch.exe";

// The connection class: IDTExtensibility2, by its vtable and by dispatch id.
class ApplicationObject : public kt::com::DispatchObject<kt::office::IDTExtensibility2> {
 public:
  // Builds the dispatch table so late-bound callers reach the same vtable methods. Each entry
  // unpacks positional arguments (0 application, 1 mode, 2 add-in instance) and forwards them. The
  // Get calls' results are not checked, so a missing argument stays null or 0.
  ApplicationObject() {
    namespace ext = kt::office::extdispid;
    Members()
        .Method("OnConnection", ext::kOnConnection, 3, 4,
                [this](const kt::com::DispArgs& args, VARIANT*) {
                  ComPtr<IDispatch> application;
                  ComPtr<IDispatch> instance;
                  LONG mode = 0;
                  args.GetDispatch(0, &application);
                  args.GetLong(1, &mode);
                  args.GetDispatch(2, &instance);
                  return OnConnection(application.Get(), mode, instance.Get(), nullptr);
                })
        .Method("OnDisconnection", ext::kOnDisconnection, 1, 2,
                [this](const kt::com::DispArgs& args, VARIANT*) {
                  LONG mode = 0;
                  args.GetLong(0, &mode);
                  return OnDisconnection(mode, nullptr);
                })
        .Method("OnAddInsUpdate", ext::kOnAddInsUpdate, 0, 1,
                [](const kt::com::DispArgs&, VARIANT*) { return S_OK; })
        .Method("OnStartupComplete", ext::kOnStartupComplete, 0, 1,
                [](const kt::com::DispArgs&, VARIANT*) { return S_OK; })
        .Method("OnBeginShutdown", ext::kOnBeginShutdown, 0, 1,
                [](const kt::com::DispArgs&, VARIANT*) { return S_OK; });
  }

  // The connect mode is ignored. gBaseClass is made only once, so a second connection reuses the
  // existing object and runs InitHandler on it again. Always returns S_OK, even when InitHandler
  // stops early.
  HRESULT OnConnection(IDispatch* application, long, IDispatch* addinInst, SAFEARRAY**) override {
    GetTextByName(addinInst, "ProgId", &gProgId);
    if (!gBaseClass) gBaseClass = std::make_shared<OutAddIn>();
    gBaseClass->InitHandler(application);
    return S_OK;
  }

  // On a user close, deletes the bar named gAppName from the active window's CommandBars. It then
  // unhooks and drops gBaseClass, which lets DllCanUnloadNow report idle once the wrappers are
  // gone.
  HRESULT OnDisconnection(long removeMode, SAFEARRAY**) override {
    WriteLog("**OnDisconnection()**");
    if (removeMode == kt::office::ext_dm_UserClosed) {
      // The add-in's bar of the active main window only.
      ComPtr<IDispatch> explorer = GetObjectProp(olApp(), kt::outlook::dispid::kActiveExplorer);
      ComPtr<IDispatch> bars = GetObjectProp(explorer.Get(), kt::outlook::dispid::kCommandBars);
      ComPtr<IDispatch> bar =
          GetObjectProp(bars.Get(), kt::office::bardispid::kItem, {Variant(modGlobals::gAppName)});
      CallMethod(bar.Get(), kt::office::bardispid::kBarDelete);
      WriteLog("Called objCB.Delete");
    }
    if (!gBaseClass) gBaseClass = std::make_shared<OutAddIn>();
    gBaseClass->UnInitHandler();
    gBaseClass.reset();
    WriteLog("**End OnDisconnection()**");
    return S_OK;
  }
  HRESULT OnAddInsUpdate(SAFEARRAY**) override { return S_OK; }
  HRESULT OnStartupComplete(SAFEARRAY**) override { return S_OK; }
  HRESULT OnBeginShutdown(SAFEARRAY**) override { return S_OK; }

 protected:
  // This override answers only _Application, as a second name for the same dispatch interface. Any
  // other IID gets null here.
  void* FindInterface(REFIID riid) override {
    return riid == IID__Application ? static_cast<IDispatch*>(this) : nullptr;
  }

 private:
  // Held as a member, so the count rises when the object is built and falls when it is destroyed.
  LiveObject live_;
};

// The add-in object as the registry offers it: _OutAddIn has no members.
class OutAddInObject : public kt::com::DispatchObject<IDispatch> {
 protected:
  void* FindInterface(REFIID riid) override {
    return riid == IID__OutAddIn ? static_cast<IDispatch*>(this) : nullptr;
  }

 private:
  // Counts this object for DllCanUnloadNow, like the connection class.
  LiveObject live_;
};

}  // namespace

// The new object is returned only through QueryInterface. An unsupported riid yields that call's
// failure code.
HRESULT CreateApplicationObject(REFIID riid, void** ppv) {
  return kt::com::Make<ApplicationObject>()->QueryInterface(riid, ppv);
}
HRESULT CreateOutAddInObject(REFIID riid, void** ppv) {
  return kt::com::Make<OutAddInObject>()->QueryInterface(riid, ppv);
}
// Zero means no object of either class is alive.
long LiveObjects() { return gLiveObjects.load(); }

// Creates the application object only when none is held. A failed CoCreateInstance leaves the
// pointer null, so the next call tries again and callers must accept null.
IDispatch* olApp() {
  if (!Application()) {
    CoCreateInstance(kt::office::CLSID_OutlookApplication, nullptr, CLSCTX_ALL, IID_IDispatch,
                     reinterpret_cast<void**>(Application().ReleaseAndGetAddressOf()));
  }
  return Application().Get();
}
// Only releases the reference; the next olApp call creates it again.
void ReleaseOlApp() { Application().Reset(); }

bool OutlookVersion(std::string* version) {
  return GetTextProp(olApp(), kt::outlook::dispid::kVersion, version);
}

// Outlook's Explorers and Inspectors, held with their events connected.
struct OutAddIn::Hooks {
  ComPtr<IDispatch> oExplorers;
  ComPtr<IDispatch> oInspectors;
  ComPtr<EventSink> explorersSink;
  ComPtr<EventSink> inspectorsSink;
  EventConnection explorersEvents;
  EventConnection inspectorsEvents;
};

// hooks_ is allocated here, so Hook and UnInitHandler dereference it without a null check.
OutAddIn::OutAddIn() : hooks_(std::make_unique<Hooks>()) {}
// hooks_ goes first so the event connections end before the mutex is closed. The mutex is closed
// here only if UnInitHandler has not already closed it and set the handle to 0.
OutAddIn::~OutAddIn() {
  hooks_.reset();
  if (mlngHMutex != 0) CloseHandle(reinterpret_cast<HANDLE>(mlngHMutex));
}

// Order matters: the install path is needed before anything is logged, and the app and executable
// names must be non-empty before settings are read. Any empty one stops the method silently. The
// mutex is still taken by then, even if setup stops early.
void OutAddIn::InitHandler(IDispatch* application) {
  modGlobals::GetInstallPath();
  if (modGlobals::gInstallPath.empty()) return;
  WriteLog(std::string(29, '-'));
  WriteLog("**InitHandler()**");
  if (mlngHMutex != 0) CloseHandle(reinterpret_cast<HANDLE>(mlngHMutex));
  // Any handle from an earlier InitHandler is closed first, so repeated connections keep only one.
  mlngHMutex = reinterpret_cast<std::intptr_t>(CreateMutexA(nullptr, TRUE, kMutexName));

  modGlobals::GetAppName();
  if (modGlobals::gAppName.empty()) return;
  modGlobals::GetAppExecName();
  if (modGlobals::gAppExecName.empty()) return;

  modGlobals::GetDebugSetting();
  modGlobals::GetToolbarPosition();
  modGlobals::GetPluginSettings();
  modGlobals::GetOptions();

  ComPtr<IDispatch> explorers = GetObjectProp(application, kt::outlook::dispid::kExplorers);
  long count = 0;
  GetLongProp(explorers.Get(), kt::outlook::dispid::kCount, &count);
  WriteLog("olApp.Explorers.Count=" + std::to_string(count));

  // Events are hooked only when windows exist. When Outlook starts without a window, nothing is
  // connected and the monitor program is started instead.
  if (count > 0) {
    Hook(application, explorers.Get());
    // Office collections are 1-based: with count 2, items 1 and 2 are wrapped. An item that cannot
    // be fetched is skipped.
    for (long i = 1; i <= count; ++i) {
      if (ComPtr<IDispatch> explorer =
              CallForObject(explorers.Get(), kt::outlook::dispid::kItem, {Variant(static_cast<int>(i))})) {
        AddExpl(explorer.Get());
      }
    }
  } else {
    StartMonitor(count);
  }
  WriteLog("**End InitHandler()**");
}

// The sinks hold only a weak pointer. They do not keep the add-in alive, and events arriving after
// gBaseClass is reset do nothing. This requires the object to be owned by a shared_ptr, as
// make_shared does here.
void OutAddIn::Hook(IDispatch* application, IDispatch* explorers) {
  Hooks& hooks = *hooks_;
  std::weak_ptr<OutAddIn> self = weak_from_this();
  hooks.oExplorers = ComPtr<IDispatch>(explorers);
  hooks.explorersSink = kt::com::Make<EventSink>(kt::office::DIID_ExplorersEvents);
  hooks.explorersSink->On(kt::office::eventdispid::kNewExplorer, 1, [self](const kt::com::DispArgs& args) {
    ComPtr<IDispatch> explorer;
    args.GetDispatch(0, &explorer);
    if (auto addin = self.lock()) addin->oExplorers_NewExplorer(explorer.Get());
  });
  // Each handler is registered before its Connect, so the first event already finds it.
  hooks.explorersEvents.Connect(explorers, hooks.explorersSink.Get(), kt::office::DIID_ExplorersEvents);

  hooks.oInspectors = GetObjectProp(application, kt::outlook::dispid::kInspectors);
  hooks.inspectorsSink = kt::com::Make<EventSink>(kt::office::DIID_InspectorsEvents);
  hooks.inspectorsSink->On(kt::office::eventdispid::kNewInspector, 1, [self](const kt::com::DispArgs& args) {
    ComPtr<IDispatch> inspector;
    args.GetDispatch(0, &inspector);
    if (auto addin = self.lock()) addin->oInspectors_NewInspector(inspector.Get());
  });
  hooks.inspectorsEvents.Connect(hooks.oInspectors.Get(), hooks.inspectorsSink.Get(),
                                 kt::office::DIID_InspectorsEvents);
}

// Builds " /p <process> /t <thread>"; for example, process 1234 and thread 56 give " /p 1234 /t
// 56". The count is only logged.
void OutAddIn::StartMonitor(long count) {
  const std::string ids =
      " /p " + std::to_string(GetCurrentProcessId()) + " /t " + std::to_string(GetCurrentThreadId());
  WriteLog(std::string(kMonitorProgram) + " /n " + gProgId + ids);
  WriteLog("olApp.Explorers.Count=" + std::to_string(count));
  // Started by an argument list, never through a shell (the ProgID stays one
  // argument); a missing program is no error.
  modGlobals::StartProgram("\"" + modGlobals::gInstallPath + kMonitorProgram + "\" /n " +
                               kt::process::QuoteArgument(gProgId) + ids,
                           SW_SHOWMINIMIZED);
}

// Each event connection ends before its source is released. The handle is set to 0 after closing,
// so the destructor does not close it again. The sinks themselves stay held until hooks_ is
// destroyed.
void OutAddIn::UnInitHandler() {
  WriteLog("**UnInitHandler()**");
  WriteLog("gcolExplWrap count=" + std::to_string(gcolExplWrap().Count()));
  Hooks& hooks = *hooks_;
  if (hooks.oInspectors) {
    hooks.inspectorsEvents.Reset();
    hooks.oInspectors.Reset();
    WriteLog("Set oInspectors = Nothing");
  }
  if (hooks.oExplorers) {
    hooks.explorersEvents.Reset();
    hooks.oExplorers.Reset();
    WriteLog("Set oExplorers = Nothing");
  }
  WriteLog("Checking mlngHMutex...");
  if (mlngHMutex != 0) {
    CloseHandle(reinterpret_cast<HANDLE>(mlngHMutex));
    mlngHMutex = 0;
    WriteLog("mlngMutex closed");
  } else {
    WriteLog("mlngMutex already = 0: did nothing");
  }
  WriteLog("**End UnInitHandler()**");
}

// Every new main window is wrapped without a filter.
void OutAddIn::oExplorers_NewExplorer(IDispatch* explorer) {
  WriteLog("**oExplorers_NewExplorer()**");
  AddExpl(explorer);
  WriteLog("**End oExplorers_NewExplorer()**");
}

// Only inspectors that InspectorWanted accepts get a wrapper.
void OutAddIn::oInspectors_NewInspector(IDispatch* inspector) {
  if (InspectorWanted(inspector)) AddInsp(inspector);
}

}  // namespace tessaroval_addin
