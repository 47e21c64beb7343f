// A companion program for the request tests: finds the running client's main
// window through its single-instance block, sends it one request record by
// WM_COPYDATA and prints the reply ("reply <n>"; "no window" when no client
// is published, "not answered" when the send fails). The record comes from
// the arguments, each name=value:
//   cmd, type, source   cmdtype, autodialtype, source (numbers)
//   phone, eid, sid, src the texts (src: srcname)
//   size                 the bytes sent (default 2888; more are padded with 'x')
//   fill                 a text field (phone, eid, sid, src) filled to its last
//                        byte with '5', leaving it without an end
//   post, lparam         instead of the record: posts message `post` with
//                        that lParam and prints "posted" (or "not posted")
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qvshared/QvContracts.h"
#include "ui/cross_process.h"
#include "win32/filemapping.h"
#include "win32/messages.h"
#include "win32/window.h"

namespace {

HWND PublishedWindow() {
  HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, QV_INSTANCE_MAPPING_NAME);
  if (!mapping) return nullptr;
  const auto* view = static_cast<const unsigned char*>(
      MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, QV_INSTANCE_MAPPING_SIZE));
  DWORD value = 0;
  if (view) {
    for (int i = 0; i < 4; ++i) value |= static_cast<DWORD>(view[i]) << (8 * i);
    UnmapViewOfFile(view);
  }
  CloseHandle(mapping);
  return kt::ui::HwndFromValue(value);
}

void SetText(char* field, std::size_t size, const std::string& text) {
  std::snprintf(field, size, "%s", text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  QV_COPYDATA_COMMAND record;
  std::memset(&record, 0, sizeof record);
  std::size_t size = sizeof record;
  std::string fill;
  UINT post = 0;
  LPARAM post_lparam = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto equals = arg.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = arg.substr(0, equals);
    const std::string value = arg.substr(equals + 1);
    if (name == "cmd") record.cmdtype = std::atoi(value.c_str());
    if (name == "type") record.autodialtype = std::atoi(value.c_str());
    if (name == "source") record.source = std::atoi(value.c_str());
    if (name == "phone") SetText(record.phone, sizeof record.phone, value);
    if (name == "eid") SetText(record.eid, sizeof record.eid, value);
    if (name == "sid") SetText(record.sid, sizeof record.sid, value);
    if (name == "src") SetText(record.srcname, sizeof record.srcname, value);
    if (name == "size") size = std::strtoul(value.c_str(), nullptr, 10);
    if (name == "fill") fill = value;
    if (name == "post") post = static_cast<UINT>(std::strtoul(value.c_str(), nullptr, 0));
    if (name == "lparam") post_lparam = static_cast<LPARAM>(std::strtoull(value.c_str(), nullptr, 0));
  }
  if (fill == "phone") std::memset(record.phone, '5', sizeof record.phone);
  if (fill == "eid") std::memset(record.eid, '5', sizeof record.eid);
  if (fill == "sid") std::memset(record.sid, '5', sizeof record.sid);
  if (fill == "src") std::memset(record.srcname, '5', sizeof record.srcname);

  std::vector<char> bytes(std::max(size, sizeof record), 'x');
  std::memcpy(bytes.data(), &record, sizeof record);

  if (!kt::ui::StartCrossProcessMessages()) {
    std::puts("no link");
    return 1;
  }
  const HWND window = PublishedWindow();
  if (!window) {
    std::puts("no window");
    return 1;
  }
  if (post != 0) {
    const bool posted = PostMessageA(window, post, 0, post_lparam);
    std::puts(posted ? "posted" : "not posted");
    kt::ui::StopCrossProcessMessages();
    return posted ? 0 : 1;
  }
  COPYDATASTRUCT cds{0, static_cast<DWORD>(size), bytes.data()};
  DWORD_PTR reply = 0;
  if (!SendMessageTimeoutA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_ABORTIFHUNG, 5'000,
                           &reply)) {
    std::puts("not answered");
    return 1;
  }
  std::printf("reply %lu\n", static_cast<unsigned long>(reply));
  kt::ui::StopCrossProcessMessages();
  return 0;
}
