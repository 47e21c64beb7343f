// The running client's main window, as its single-instance block publishes
// it; null when no client runs under the current root.
#pragma once

#include "qvshared/QvContracts.h"
#include "ui/cross_process.h"
#include "win32/filemapping.h"

inline HWND PublishedWindow() {
  HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, QV_INSTANCE_MAPPING_NAME);
  if (!mapping) return nullptr;
  DWORD value = 0;
  if (const auto* view = static_cast<const unsigned char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 4))) {
    for (int i = 0; i < 4; ++i) value |= static_cast<DWORD>(view[i]) << (8 * i);
    UnmapViewOfFile(view);
  }
  CloseHandle(mapping);
  return kt::ui::HwndFromValue(value);
}
