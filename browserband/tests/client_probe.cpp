// A stand-in for the desktop client's receiving end, for the band's tests:
// publishes its main window in the single-instance block, answers every
// WM_COPYDATA with a fixed reply and appends the record it got to a file,
// one line per request:
//   cmd=20 phone=5551234567 eid= sid= type=1 source=4 src=Manual Entry size=2888
// Arguments (or, when started without any, as the band starts the client,
// the environment): reply=<n> (KT_CLIENT_PROBE_REPLY, default 1) and
// out=<file> (KT_CLIENT_PROBE_OUT). It runs until it is ended.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qvshared/QvContracts.h"
#include "win32/filemapping.h"
#include "win32/messages.h"
#include "win32/window.h"

namespace {

int g_reply = 1;
std::string g_out;

LRESULT CALLBACK ProbeProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg != WM_COPYDATA) return DefWindowProcA(hwnd, msg, wparam, lparam);
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
  const QV_COPYDATA_COMMAND record = QvReadCopyData(data->lpData, data->cbData);
  if (FILE* out = std::fopen(g_out.c_str(), "a")) {
    std::fprintf(out, "cmd=%d phone=%s eid=%s sid=%s type=%d source=%d src=%s size=%u\n", record.cmdtype,
                 record.phone, record.eid, record.sid, record.autodialtype, record.source, record.srcname,
                 static_cast<unsigned>(data->cbData));
    std::fclose(out);
  }
  return g_reply;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* reply = std::getenv("KT_CLIENT_PROBE_REPLY")) g_reply = std::atoi(reply);
  if (const char* out = std::getenv("KT_CLIENT_PROBE_OUT")) g_out = out;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("reply=", 0) == 0) g_reply = std::atoi(arg.c_str() + 6);
    if (arg.rfind("out=", 0) == 0) g_out = arg.substr(4);
  }
  WNDCLASSA wc{};
  wc.lpfnWndProc = ProbeProc;
  wc.lpszClassName = "KtClientProbe";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "KtClientProbe", "Tessaroval", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                nullptr, nullptr, nullptr, nullptr);
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      QV_INSTANCE_MAPPING_SIZE, QV_INSTANCE_MAPPING_NAME);
  if (!window || !mapping) return 1;
  auto* view =
      static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, QV_INSTANCE_MAPPING_SIZE));
  const DWORD value = kt::ui::HwndToValue(window);
  std::memcpy(view, &value, sizeof value);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}
