/*
 * Registers window classes derived from existing ones and routes their messages. Each registration
 * stores the base class's procedure in a map keyed by the new class's name and guarded by a mutex.
 * ForwardToBase, the procedure of every such class, looks the base procedure up by the window's
 * class name on each message.
 */
#include "Superclass.h"

#include <map>
#include <mutex>
#include <string>

#include "ZoralPluginResources.h"

namespace {

std::mutex g_lock;
std::map<std::string, WNDPROC> g_base_procs;  // by superclass name; guarded by g_lock

// The procedure of every superclass: its base class's, found by the window's class.
LRESULT CALLBACK ForwardToBase(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof name);
  WNDPROC base = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_base_procs.find(name);
    if (it != g_base_procs.end()) base = it->second;
  }
  // A class name missing from the map falls back to DefWindowProcA.
  return base ? CallWindowProcA(base, hwnd, msg, wparam, lparam) : DefWindowProcA(hwnd, msg, wparam, lparam);
}

}  // namespace

bool RegisterSuperclass(const char* base, const char* name, WNDPROC* base_proc) {
  WNDCLASSA base_class{};
  if (!GetClassInfoA(nullptr, base, &base_class)) return false;
  *base_proc = base_class.lpfnWndProc;
  std::lock_guard<std::mutex> lock(g_lock);
  // The base procedure is stored even when the class already exists, so both the map and
  // *base_proc are filled on every successful call.
  g_base_procs[name] = base_class.lpfnWndProc;
  WNDCLASSA existing{};
  if (GetClassInfoA(nullptr, name, &existing)) return true;
  WNDCLASSA wc = base_class;
  wc.lpfnWndProc = ForwardToBase;
  wc.hInstance = BandModule();
  wc.lpszClassName = name;
  // A failed RegisterClassA still counts as success when the class can be found afterwards.
  return RegisterClassA(&wc) != 0 || GetClassInfoA(nullptr, name, &existing);
}
