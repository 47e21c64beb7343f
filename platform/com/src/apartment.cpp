// Per-thread initialisation: CoInitialize(Ex)/CoUninitialize and their OLE pair.
#include <atomic>

#include "com/failure.h"
#include "win32/com.h"

namespace {

struct ThreadState {
  int comCount = 0;  // successful CoInitialize(Ex) calls not yet undone
  int oleCount = 0;  // of which made by OleInitialize
  DWORD model = COINIT_APARTMENTTHREADED;
  ~ThreadState();
};

// Threads that are initialised now; the last one to leave frees unused servers.
std::atomic<int> g_threads{0};

void Leave() {
  if (g_threads.fetch_sub(1) == 1) CoFreeUnusedLibraries();
}

ThreadState::~ThreadState() {
  if (comCount > 0) Leave();
}

thread_local ThreadState t_state;

}  // namespace

namespace kt::com::internal {
bool ThreadInitialized() { return t_state.comCount > 0; }
}  // namespace kt::com::internal

HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) {
  if (pvReserved) return E_INVALIDARG;
  if (HRESULT hr = kt::com::InjectedFailure(kt::com::Call::Initialize); FAILED(hr)) return hr;
  DWORD model = (dwCoInit & COINIT_APARTMENTTHREADED) ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED;
  if (t_state.comCount > 0) {
    if (model != t_state.model) return RPC_E_CHANGED_MODE;
    ++t_state.comCount;
    return S_FALSE;
  }
  t_state.model = model;
  t_state.comCount = 1;
  g_threads.fetch_add(1);
  return S_OK;
}

HRESULT CoInitialize(LPVOID pvReserved) { return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  if (t_state.comCount == 0) return;
  if (--t_state.comCount == 0) Leave();
}

HRESULT OleInitialize(LPVOID pvReserved) {
  HRESULT hr = CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
  if (SUCCEEDED(hr)) ++t_state.oleCount;
  return hr;
}

void OleUninitialize() {
  if (t_state.oleCount == 0) return;
  --t_state.oleCount;
  CoUninitialize();
}
