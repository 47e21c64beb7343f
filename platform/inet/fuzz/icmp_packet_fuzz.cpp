// Feeds arbitrary bytes as a packet read from an ICMP socket, of either kind.
#include <cstddef>
#include <cstdint>

#include "icmp_echo_socket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kt::inet::icmp::EchoAnswer answer;
  // The target and request of the seeds: 127.0.0.1, identifier 0x1234, sequence 1.
  const IPAddr target = 0x0100007F;
  kt::inet::icmp::ParseRawAnswer(data, size, target, 0x1234, 1, answer);
  kt::inet::icmp::ParseDatagramReply(data, size, 1, answer);
  return 0;
}
