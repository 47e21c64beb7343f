// Addresses and response header blocks from outside: splitting an address
// (both ways InternetCrackUrlA hands parts back) and reading a status line
// and headers must never read outside the input or crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "inet_text.h"
#include "win32/wininet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  URL_COMPONENTSA pointers{};
  pointers.dwStructSize = sizeof(pointers);
  pointers.dwSchemeLength = pointers.dwHostNameLength = pointers.dwUserNameLength =
      pointers.dwPasswordLength = pointers.dwUrlPathLength = pointers.dwExtraInfoLength = 1;
  if (!input.empty()) InternetCrackUrlA(input.data(), static_cast<DWORD>(input.size()), 0, &pointers);

  char host[16];
  char path[64];
  URL_COMPONENTSA copies{};
  copies.dwStructSize = sizeof(copies);
  copies.lpszHostName = host;
  copies.dwHostNameLength = sizeof(host);
  copies.lpszUrlPath = path;
  copies.dwUrlPathLength = sizeof(path);
  InternetCrackUrlA(input.c_str(), 0, 0, &copies);

  kt::inet::OriginOf(input);
  int status = 0;
  std::string reason;
  kt::inet::ParseStatusLine(input.substr(0, input.find("\r\n")), status, reason);
  std::string value;
  kt::inet::FindHeader(input, "Content-Length", value);
  return 0;
}
