// The host side of out-of-process automation: a program (a stand-in host)
// serves classes to other processes of the same user, and registers them.
//
// A host starts one LocalServerHost with its classes and an executor. Every
// call that reaches it from a client (create an object, Invoke, GetIDsOfNames,
// release) runs through the executor, which must run it on the thread that
// owns the host's objects and return when it has run (a host with a window
// does this with SendMessage to that window from the server's thread).
//
// Clients need nothing but CoCreateInstance (or CoGetClassObject) with
// CLSCTX_LOCAL_SERVER or CLSCTX_ALL on a class whose LocalServer32 entry is
// registered: while the host runs, the call reaches it; when no host serves
// the class, creation fails with CO_E_SERVER_EXEC_FAILURE. A host that goes
// away while a client holds its objects makes every later call fail with an
// RPC error, never hang.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "com/classes.h"

namespace kt::com {

using CallExecutor = std::function<void(const std::function<void()>& call)>;

class LocalServerHost {
 public:
  virtual ~LocalServerHost() = default;  // stops serving, disconnects every client, joins its threads

  // Serves `classes` until the returned object is destroyed. Fails when
  // another live process already serves one of them.
  static HRESULT Start(std::vector<ClassEntry> classes, CallExecutor executor,
                       std::unique_ptr<LocalServerHost>* out);

  // Clients connected now (for tests and the host's dump).
  virtual int ClientCount() const = 0;
};

struct LocalServerInfo {
  CLSID clsid;
  std::string description;
  std::string progId;                    // versioned or plain, e.g. "Outlook.Application"
  std::string versionIndependentProgId;  // may be empty
  std::string serverPath;                // the host program
};

// Writes (removes) the HKEY_CLASSES_ROOT entries of a class served by a host
// program: the ProgID keys and CLSID\{clsid}\LocalServer32 = serverPath.
// Needs kt::registry::AllowMachineWrites, as an installer has.
HRESULT RegisterLocalServer(const LocalServerInfo& info);
HRESULT UnregisterLocalServer(const LocalServerInfo& info);

// How long a client waits for one answer of a host before the call fails
// with an RPC error (a host that is stopped or hung). Process-wide.
void SetRemoteCallTimeout(std::chrono::milliseconds timeout);

}  // namespace kt::com
