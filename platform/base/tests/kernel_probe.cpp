// A helper program for the cross-process tests.
//
//   (KT_PROBE_OUT set)            writes its working folder and its argv to
//                                 that file, then a byte to KT_PROBE_READY_FD
//   hold-mutex NAME READY RELEASE  owns the named mutex, writes '1' to READY;
//                                 on a byte from RELEASE releases it and
//                                 writes '2'; then waits to be killed
//   hold-map NAME READY VALUE      creates the 4-byte block NAME holding VALUE,
//                                 writes '1' to READY, waits to be killed
//   wait READY                     writes '1' to READY, waits to be killed
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "win32/filemapping.h"
#include "win32/sync.h"

namespace {

void Signal(const char* fd, char c) {
  if (write(std::atoi(fd), &c, 1) != 1) std::exit(3);
}

[[noreturn]] void WaitToBeKilled() {
  for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* out = std::getenv("KT_PROBE_OUT")) {
    std::ofstream file(out, std::ios::binary);
    char cwd[4096];
    file << (getcwd(cwd, sizeof cwd) ? cwd : "?") << '\n';
    for (int i = 0; i < argc; ++i) file << argv[i] << '\0';
    file.close();
    if (const char* ready = std::getenv("KT_PROBE_READY_FD")) Signal(ready, '1');
    return 0;
  }
  if (argc == 5 && std::strcmp(argv[1], "hold-mutex") == 0) {
    HANDLE m = CreateMutexA(nullptr, TRUE, argv[2]);
    if (!m || GetLastError() == ERROR_ALREADY_EXISTS) return 2;
    Signal(argv[3], '1');
    char c;
    if (read(std::atoi(argv[4]), &c, 1) == 1) {
      ReleaseMutex(m);
      Signal(argv[3], '2');
    }
    WaitToBeKilled();
  }
  if (argc == 5 && std::strcmp(argv[1], "hold-map") == 0) {
    HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, argv[2]);
    void* view = h ? MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 0) : nullptr;
    if (!view) return 2;
    const std::uint32_t value = static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 0));
    std::memcpy(view, &value, sizeof value);
    Signal(argv[3], '1');
    WaitToBeKilled();
  }
  if (argc == 3 && std::strcmp(argv[1], "wait") == 0) {
    Signal(argv[2], '1');
    WaitToBeKilled();
  }
  return 1;
}
