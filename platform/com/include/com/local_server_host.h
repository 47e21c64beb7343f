// The host side of out-of-process automation: a program (a stand-in host)
// serves classes to other processes of the same user, and registers them.
//
// A host starts one LocalServerHost with its classes and an executor. Every
// call that reaches it from a client (create an object, Invoke, GetIDsOfNames,
// release) runs through the executor, which must run it on the thread that
// owns the host's objects and return when it has run (a host with a window
// does this with SendMessage to that window from the server's thread). The
// executor is called from the server's threads (one per client), possibly at
// once; a call it does not run fails for the client with RPC_E_SERVERFAULT.
// Destroy the LocalServerHost where the executor cannot be waiting on the
// destroying thread (a calls-in-flight wait would never end): on the object
// thread after it has stopped running calls, as the executor then returns
// without running them, or on another thread while it still runs them.
// Objects clients still hold are released by the destructor, on its thread.
//
// Each class is served on a socket of its own in the per-user runtime folder
// (<runtime>/com/{CLSID}.sock, the folder 0700 and owned by the user); only
// processes of the same user are served. A class another live process
// already serves is refused with CO_E_OBJISREG; the socket left by a host
// that died is taken over.
//
// Clients need nothing but CoCreateInstance (or CoGetClassObject) with
// CLSCTX_LOCAL_SERVER or CLSCTX_ALL on a class whose LocalServer32 entry is
// registered: while the host runs, the call reaches it; when no host serves
// the class, creation fails with CO_E_SERVER_EXEC_FAILURE. The object the
// client gets is a proxy that answers IUnknown and IDispatch (when the host's
// object has IDispatch) and forwards GetIDsOfNames and Invoke; objects the
// host returns arrive as proxies too, and a proxy passed back to its host
// arrives there as the host's own object. An object of the client itself
// cannot be passed to a host (no callbacks): the call fails with
// DISP_E_TYPEMISMATCH. VT_BYREF arguments travel by value (the host's writes
// to them do not come back). A process holds one connection per host and
// its calls take turns on it.
//
// A host that goes away while a client holds its objects makes every later
// call fail with RPC_E_DISCONNECTED, never hang; a host that does not answer
// within the remote call timeout fails the call with RPC_E_TIMEOUT, and the
// connection is given up (later calls: RPC_E_DISCONNECTED). When a client
// releases its last reference to an object, or the client process ends, the
// host releases its references.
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
  // another live process already serves one of them (CO_E_OBJISREG), or when
  // the runtime folder is not private to the user (E_ACCESSDENIED).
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
