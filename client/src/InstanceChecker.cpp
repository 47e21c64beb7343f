#include "client/InstanceChecker.h"

#include <cctype>
#include <cstring>
#include <mutex>

#include "afx/win_app.h"
#include "qvshared/QvContracts.h"
#include "win32/clock.h"
#include "win32/filemapping.h"
#include "win32/sync.h"

namespace kt::client {
namespace {

// The process's one handle to the block it published.
std::mutex g_mapping_lock;
HANDLE g_mapping = nullptr;

struct MappingHolder {
  ~MappingHolder() { ReleaseInstanceMapping(); }
} g_mapping_holder;

void HoldMapping(HANDLE mapping) {
  std::lock_guard<std::mutex> lock(g_mapping_lock);
  if (g_mapping) CloseHandle(g_mapping);
  g_mapping = mapping;
}

bool BlockExists(const std::string& name) {
  HANDLE existing = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
  if (!existing) return false;
  CloseHandle(existing);
  return true;
}

}  // namespace

void ReleaseInstanceMapping() { HoldMapping(nullptr); }

}  // namespace kt::client

CInstanceChecker::CInstanceChecker(LPCSTR mutex_name)
    : guard_(CreateMutexA(nullptr, FALSE, nullptr)), named_(CreateMutexA(nullptr, FALSE, mutex_name)) {}

CInstanceChecker::~CInstanceChecker() {
  ReleaseLock();
  if (named_) CloseHandle(named_);
  if (guard_) CloseHandle(guard_);
}

void CInstanceChecker::LockInstanceMutex() {
  if (!named_ || locked_) return;
  const DWORD result = WaitForSingleObject(named_, INFINITE);
  locked_ = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

void CInstanceChecker::ReleaseLock() {
  if (!locked_) return;
  ReleaseMutex(named_);
  locked_ = false;
}

std::string CInstanceChecker::GetMappingName() {
  std::string guid = QV_INSTANCE_GUID;
  for (char& c : guid) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return QV_INSTANCE_MAPPING_PREFIX + guid;
}

HWND CInstanceChecker::GetWindowToPublish() {
  CWnd* main = AfxGetMainWnd();
  return main ? main->GetSafeHwnd() : nullptr;
}

BOOL CInstanceChecker::PublishMainWindow() {
  const std::string name = GetMappingName();
  // A copy replaced after "-r" may still be ending: give it time to go.
  for (DWORD waited = 0; kt::client::BlockExists(name); waited += kt::client::kPublishPollMs) {
    if (waited >= kt::client::kPublishWaitMs) {
      ReleaseLock();
      return FALSE;
    }
    Sleep(kt::client::kPublishPollMs);
  }
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      QV_INSTANCE_MAPPING_SIZE, name.c_str());
  if (!mapping) return FALSE;
  // Another copy published between the look and the creation: it is the primary.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mapping);
    ReleaseLock();
    return FALSE;
  }
  auto* view =
      static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, QV_INSTANCE_MAPPING_SIZE));
  if (!view) {
    CloseHandle(mapping);
    return FALSE;
  }
  const DWORD value = kt::ui::HwndToValue(GetWindowToPublish());
  WaitForSingleObject(guard_, INFINITE);
  for (int i = 0; i < 4; ++i) view[i] = static_cast<unsigned char>(value >> (8 * i));
  ReleaseMutex(guard_);
  UnmapViewOfFile(view);
  kt::client::HoldMapping(mapping);
  ReleaseLock();
  return TRUE;
}

BOOL CInstanceChecker::IsAnotherInstanceRunning() {
  return kt::client::BlockExists(GetMappingName()) ? TRUE : FALSE;
}

HWND CInstanceChecker::ActivateRunningInstance() {
  HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, GetMappingName().c_str());
  if (!mapping) return nullptr;
  auto* view = static_cast<const unsigned char*>(
      MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, QV_INSTANCE_MAPPING_SIZE));
  if (!view) {
    CloseHandle(mapping);
    ReleaseLock();
    return nullptr;
  }
  WaitForSingleObject(guard_, INFINITE);
  DWORD value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<DWORD>(view[i]) << (8 * i);
  ReleaseMutex(guard_);
  const HWND hwnd = kt::ui::HwndFromValue(value);
  if (hwnd) {
    if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
    const HWND popup = GetLastActivePopup(hwnd);
    SetForegroundWindow(popup ? popup : hwnd);
  }
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  return hwnd;
}
