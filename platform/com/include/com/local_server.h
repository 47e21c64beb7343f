// Out-of-process servers: the extension point through which the stand-in
// hosts (the contact managers and the browser) will serve their automation
// objects to other processes.
//
// A class served by another program is registered under HKEY_CLASSES_ROOT
// "CLSID\{clsid}\LocalServer32" (its default value names the server program).
// A process that can reach that program registers an activator for the
// class; CoCreateInstance and CoGetClassObject with CLSCTX_LOCAL_SERVER then
// ask it for the class object (typically a proxy factory). Without an
// activator, the class is reached through the host program that serves it
// (com/local_server_host.h), and gives CO_E_SERVER_EXEC_FAILURE when none
// runs; an activator for a class that is not registered is never asked.
#pragma once

#include <memory>
#include <string>

#include "win32/com.h"

namespace kt::com {

class LocalServerActivator {
 public:
  virtual ~LocalServerActivator() = default;
  // The class object of `clsid` as interface riid. `server` is the
  // LocalServer32 value. The failure hook has already been consulted.
  virtual HRESULT GetClassObject(REFCLSID clsid, const std::string& server, REFIID riid, void** ppv) = 0;
};

// Sets (or with null removes) the activator for one class.
void SetLocalServerActivator(REFCLSID clsid, std::shared_ptr<LocalServerActivator> activator);

}  // namespace kt::com
