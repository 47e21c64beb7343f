// The add-ins the Outlook host loads: every ProgID listed under
// HKEY_CURRENT_USER <kOutlookAddinsKey> with LoadBehavior 3 is created as an
// in-process server at the start and connected through IDTExtensibility2:
// OnConnection(Application, ext_cm_Startup, AddInInst, custom) for each, then
// OnStartupComplete for each. At the end OnBeginShutdown for each, then
// OnDisconnection(ext_dm_HostShutdown); the script can disconnect one early
// (ext_dm_UserClosed). An add-in that cannot be created, has no
// IDTExtensibility2 or fails OnConnection is reported and left out; it never
// ends the host. All calls run on the host's object thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "OutlookObjects.h"
#include "outlook/office.h"

namespace kt::outlookhost {

class AddinHost {
 public:
  using Log = std::function<void(const std::string&)>;

  // `log` receives one line per add-in that fails (default: standard error).
  explicit AddinHost(StatePtr state, Log log = nullptr);
  // Disconnects whatever is still connected (as ShutDown).
  ~AddinHost();
  AddinHost(const AddinHost&) = delete;
  AddinHost& operator=(const AddinHost&) = delete;

  // Loads and connects the listed add-ins (once).
  void LoadAtStartup();
  // Disconnects every connected add-in as Outlook does when it ends.
  void ShutDown();
  // Disconnects one add-in as the user does; false with the reason when it is not connected.
  bool Unload(const std::string& progId, std::string* error);

  struct Entry {
    std::string progId;
    std::string status;  // "connected", "disconnected" or "failed" (never connected)
  };
  std::vector<Entry> Addins() const;

 private:
  struct Loaded {
    std::string progId;
    ComPtr<kt::office::IDTExtensibility2> addin;
    ComPtr<IDispatch> instance;  // the AddInInst it was given
    bool connected = false;
  };

  void Connect(const std::string& progId);
  void Report(const std::string& line) const;

  StatePtr state_;
  Log log_;
  std::vector<Loaded> loaded_;
  std::vector<std::string> failed_;
  bool started_ = false;
};

// The ProgIDs listed under HKEY_CURRENT_USER <kOutlookAddinsKey> with
// LoadBehavior 3, in the registry's order.
std::vector<std::string> StartupAddins();

}  // namespace kt::outlookhost
