/*
 * Starts COM add-ins listed under the Outlook add-ins key in HKEY_CURRENT_USER whose LoadBehavior
 * is the startup value, and drives each one through IDTExtensibility2. LoadAtStartup connects them
 * once: a Connect call for each, then OnStartupComplete on every connected one. Each connection
 * gets its own Application object over the shared state and a dispatch object holding the add-in's
 * ProgId and Description. ShutDown and Unload disconnect add-ins and release them, while Addins
 * reports every tracked progId as connected, disconnected or failed. The destructor shuts down and
 * clears state_->addins when it still points here.
 */
#include "AddinHost.h"

#include <cstdio>
#include <cstring>

#include "Automation.h"
#include "com/classes.h"
#include "com/dispatch_object.h"
#include "win32/bstr.h"
#include "win32/registry.h"

namespace kt::outlookhost {

namespace {
namespace ad = kt::office::addindispid;
using kt::com::DispArgs;

// The COMAddIn an add-in is handed at its connection.
class AddinInstance : public kt::com::DispatchObject<IDispatch> {
 public:
  // Both texts are captured by value; Connect always answers true.
  AddinInstance(std::string progId, std::string description) {
    Members().Property("ProgId", ad::kProgId,
                       [progId](const DispArgs&, VARIANT* r) { return ReturnText(r, progId); });
    Members().Property("Description", ad::kDescription,
                       [description](const DispArgs&, VARIANT* r) { return ReturnText(r, description); });
    Members().Property("Connect", ad::kConnect,
                       [](const DispArgs&, VARIANT* r) { return ReturnBool(r, true); });
  }
};

// The empty array an add-in gets as `custom`; destroyed with this.
class EmptyCustom {
 public:
  // A zero-length vector of VARIANTs. array_ stays null if creation fails, which the destructor
  // checks; copying is deleted so the array is destroyed only once.
  EmptyCustom() : array_(SafeArrayCreateVector(VT_VARIANT, 0, 0)) {}
  ~EmptyCustom() {
    if (array_) SafeArrayDestroy(array_);
  }
  EmptyCustom(const EmptyCustom&) = delete;
  EmptyCustom& operator=(const EmptyCustom&) = delete;
  SAFEARRAY** get() { return &array_; }

 private:
  SAFEARRAY* array_;
};

std::string TextValue(HKEY key, const char* name) {
  char buffer[512] = {};
  // One byte is held back so the buffer always ends in zero. strnlen drops the stored terminator.
  // Returns empty when the value is missing, not REG_SZ, or longer than 511 bytes.
  DWORD type = 0, size = sizeof buffer - 1;
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return {};
  }
  return std::string(buffer, strnlen(buffer, size));
}

std::string HexResult(HRESULT hr) {
  char text[16];
  // Eight upper-case hex digits, for example 0x80004005.
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

}  // namespace

std::vector<std::string> StartupAddins() {
  std::vector<std::string> progIds;
  HKEY list = nullptr;
  // A missing add-ins key gives an empty list.
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kt::office::kOutlookAddinsKey, 0, KEY_READ, &list) != ERROR_SUCCESS)
    return progIds;
  for (DWORD i = 0;; ++i) {
    char name[256] = {};
    // Reset on every pass because RegEnumKeyEx overwrites it with the name's length.
    DWORD size = sizeof name;
    if (RegEnumKeyEx(list, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY entry = nullptr;
    if (RegOpenKeyEx(list, name, 0, KEY_READ, &entry) != ERROR_SUCCESS) continue;
    DWORD type = 0, behavior = 0, length = sizeof behavior;
    // Only a REG_DWORD exactly equal to the startup value counts; any other type or value skips
    // the entry.
    const bool startup = RegQueryValueEx(entry, "LoadBehavior", nullptr, &type,
                                         reinterpret_cast<BYTE*>(&behavior), &length) == ERROR_SUCCESS &&
                         type == REG_DWORD && behavior == kt::office::kLoadBehaviorStartup;
    RegCloseKey(entry);
    if (startup) progIds.emplace_back(name, strnlen(name, size));
  }
  RegCloseKey(list);
  return progIds;
}

AddinHost::AddinHost(StatePtr state, Log log) : state_(std::move(state)), log_(std::move(log)) {}

AddinHost::~AddinHost() {
  // Add-ins are disconnected while state_ is still held.
  ShutDown();
  if (state_->addins == this) state_->addins = nullptr;
}

void AddinHost::Report(const std::string& line) const {
  if (log_) {
    log_(line);
  } else {
    std::fprintf(stderr, "outlook: %s\n", line.c_str());
  }
}

void AddinHost::LoadAtStartup() {
  // Later calls do nothing, so no add-in is connected twice from here.
  if (started_) return;
  started_ = true;
  for (const std::string& progId : StartupAddins()) Connect(progId);
  // OnStartupComplete is sent only after every listed add-in has had its Connect attempt.
  for (Loaded& entry : loaded_) {
    if (!entry.connected) continue;
    EmptyCustom custom;
    if (HRESULT hr = entry.addin->OnStartupComplete(custom.get()); FAILED(hr))
      Report("add-in " + entry.progId + ": OnStartupComplete failed " + HexResult(hr));
  }
}

void AddinHost::Connect(const std::string& progId) {
  // Recorded first so that every early return leaves the progId listed as failed; only success
  // pops it again.
  failed_.push_back(progId);  // until it connects
  const std::u16string wide = kt::com::Utf16FromUtf8(progId);
  CLSID clsid{};
  if (HRESULT hr = CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(wide.c_str()), &clsid); FAILED(hr)) {
    Report("add-in " + progId + " is not a registered class: " + HexResult(hr));
    return;
  }
  ComPtr<IUnknown> object;
  if (HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                    reinterpret_cast<void**>(object.GetAddressOf()));
      FAILED(hr)) {
    const std::string why = kt::com::LastServerLoadError();
    Report("add-in " + progId + " cannot be created: " + HexResult(hr) + (why.empty() ? "" : " " + why));
    return;
  }
  Loaded entry;
  entry.progId = progId;
  if (HRESULT hr = object.As(&entry.addin); FAILED(hr)) {
    Report("add-in " + progId + " has no IDTExtensibility2: " + HexResult(hr));
    return;
  }
  std::string description;
  HKEY key = nullptr;
  const std::string path = std::string(kt::office::kOutlookAddinsKey) + "\\" + progId;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    description = TextValue(key, "Description");
    RegCloseKey(key);
  }
  entry.instance = kt::com::Make<AddinInstance>(progId, description);
  // A fresh Application object per add-in, all built over the same state_.
  ComPtr<IDispatch> application = NewApplication(state_);
  EmptyCustom custom;
  if (HRESULT hr = entry.addin->OnConnection(application.Get(), kt::office::ext_cm_Startup,
                                             entry.instance.Get(), custom.get());
      FAILED(hr)) {
    Report("add-in " + progId + ": OnConnection failed " + HexResult(hr));
    return;
  }
  entry.connected = true;
  // Only add-ins whose OnConnection succeeded enter loaded_.
  loaded_.push_back(std::move(entry));
  failed_.pop_back();
}

void AddinHost::ShutDown() {
  // Two passes: every connected add-in gets OnBeginShutdown before any gets OnDisconnection.
  // Failures are only reported. Entries stay in loaded_ as disconnected, so the destructor's
  // second ShutDown finds nothing to do.
  for (Loaded& entry : loaded_) {
    if (!entry.connected) continue;
    EmptyCustom custom;
    if (HRESULT hr = entry.addin->OnBeginShutdown(custom.get()); FAILED(hr))
      Report("add-in " + entry.progId + ": OnBeginShutdown failed " + HexResult(hr));
  }
  for (Loaded& entry : loaded_) {
    if (!entry.connected) continue;
    entry.connected = false;
    EmptyCustom custom;
    if (HRESULT hr = entry.addin->OnDisconnection(kt::office::ext_dm_HostShutdown, custom.get()); FAILED(hr))
      Report("add-in " + entry.progId + ": OnDisconnection failed " + HexResult(hr));
    entry.addin.Reset();
    entry.instance.Reset();
  }
}

bool AddinHost::Unload(const std::string& progId, std::string* error) {
  for (Loaded& entry : loaded_) {
    // The first connected entry with this progId is disconnected with ext_dm_UserClosed. Its
    // references are released and true is returned even when OnDisconnection fails.
    if (entry.progId != progId || !entry.connected) continue;
    entry.connected = false;
    EmptyCustom custom;
    const HRESULT hr = entry.addin->OnDisconnection(kt::office::ext_dm_UserClosed, custom.get());
    entry.addin.Reset();
    entry.instance.Reset();
    if (FAILED(hr)) Report("add-in " + progId + ": OnDisconnection failed " + HexResult(hr));
    return true;
  }
  *error = "no connected add-in " + progId;
  return false;
}

std::vector<AddinHost::Entry> AddinHost::Addins() const {
  std::vector<Entry> entries;
  // Loaded entries come first in connection order, then failed progIds in the order they were
  // tried.
  for (const Loaded& entry : loaded_)
    entries.push_back({entry.progId, entry.connected ? "connected" : "disconnected"});
  for (const std::string& progId : failed_) entries.push_back({progId, "failed"});
  return entries;
}

}  // namespace kt::outlookhost
