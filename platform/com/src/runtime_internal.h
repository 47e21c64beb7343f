// Pieces of the runtime that activation joins together.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "com/local_server.h"
#include "win32/comptr.h"

namespace kt::com::internal {

// The calling thread has called CoInitialize(Ex) or OleInitialize.
bool ThreadInitialized();

// The factory of a class registered in this process, or null.
ComPtr<IClassFactory> FindProcessClass(REFCLSID clsid);
// The CLSID of a ProgID registered in this process (ASCII case ignored).
std::optional<CLSID> FindProcessProgId(std::string_view progId);

// dlopen with the loader's complaint kept for LastServerLoadError.
void* OpenLibrary(const std::string& path);

// Asks the server library at `path` (loaded once) for a class object.
HRESULT GetLibraryClassObject(const std::string& path, REFCLSID clsid, REFIID riid, void** ppv);

std::shared_ptr<LocalServerActivator> FindLocalServerActivator(REFCLSID clsid);

// A REG_SZ value under HKEY_CLASSES_ROOT (the default value for an empty
// name); false when the key or value is missing or not text.
bool ReadClassesText(const std::string& subkey, const char* value, std::string* out);

}  // namespace kt::com::internal
