// In-process server libraries: loaded on first use, asked through
// DllGetClassObject, unloaded when DllCanUnloadNow allows it.
#include <dlfcn.h>

#include <mutex>
#include <vector>

#include "com/classes.h"
#include "runtime_internal.h"

namespace kt::com {
namespace {

// One entry per path; the path is added only when it is not already present.
struct Library {
  std::string path;
  void* handle;
  LPFNGETCLASSOBJECT getClassObject;
  LPFNCANUNLOADNOW canUnloadNow;  // null: the library stays loaded
  // While nonzero, FreeUnusedLibraries leaves the library loaded, because getClassObject runs
  // outside the lock.
  int busy;                       // calls into DllGetClassObject under way
};

std::mutex g_libraries_lock;
std::vector<Library> g_libraries;  // guarded by g_libraries_lock

// Per thread, so LastServerLoadError reports the last failure on the calling thread. OpenLibrary
// clears it on success.
thread_local std::string t_load_error;

template <class Fn>
Fn Export(void* handle, const char* name) {
  return reinterpret_cast<Fn>(dlsym(handle, name));
}

}  // namespace

namespace internal {

void* OpenLibrary(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  // dlerror is read immediately after the failed dlopen, before any other dl call can replace the
  // message.
  const char* why = handle ? nullptr : dlerror();
  t_load_error = why ? why : "";
  return handle;
}

HRESULT GetLibraryClassObject(const std::string& path, REFCLSID clsid, REFIID riid, void** ppv) {
  LPFNGETCLASSOBJECT get = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_libraries_lock);
    Library* found = nullptr;
    for (Library& lib : g_libraries) {
      if (lib.path == path) found = &lib;
    }
    if (!found) {
      void* handle = OpenLibrary(path);
      if (!handle) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
      auto getter = Export<LPFNGETCLASSOBJECT>(handle, "DllGetClassObject");
      if (!getter) {
        t_load_error = path + ": no DllGetClassObject";
        dlclose(handle);
        return CO_E_ERRORINDLL;
      }
      g_libraries.push_back(
          Library{path, handle, getter, Export<LPFNCANUNLOADNOW>(handle, "DllCanUnloadNow"), 0});
      // This pointer is valid only while the lock is held, because a later push_back may move the
      // entries. That is why the count is found again by path after the call.
      found = &g_libraries.back();
    }
    ++found->busy;
    get = found->getClassObject;
  }
  // Called without the lock so other threads can load or query libraries meanwhile; busy keeps
  // this library from being unloaded.
  HRESULT hr = get(clsid, riid, ppv);
  std::lock_guard<std::mutex> hold(g_libraries_lock);
  for (Library& lib : g_libraries) {
    if (lib.path == path) --lib.busy;
  }
  return hr;
}

}  // namespace internal

std::string LastServerLoadError() { return t_load_error; }

std::vector<std::string> LoadedServerLibraries() {
  std::lock_guard<std::mutex> hold(g_libraries_lock);
  std::vector<std::string> paths;
  for (const Library& lib : g_libraries) paths.push_back(lib.path);
  return paths;
}

namespace {

void FreeUnusedLibraries() {
  std::vector<void*> unload;
  {
    std::lock_guard<std::mutex> hold(g_libraries_lock);
    for (auto it = g_libraries.begin(); it != g_libraries.end();) {
      // Only a library that exports DllCanUnloadNow, has no call under way and answers S_OK is
      // dropped. Its answer is asked for under the lock.
      if (it->busy == 0 && it->canUnloadNow && it->canUnloadNow() == S_OK) {
        unload.push_back(it->handle);
        it = g_libraries.erase(it);
      } else {
        ++it;
      }
    }
  }
  // dlclose runs after the lock is released.
  for (void* handle : unload) dlclose(handle);
}

}  // namespace
}  // namespace kt::com

void CoFreeUnusedLibraries() { kt::com::FreeUnusedLibraries(); }
