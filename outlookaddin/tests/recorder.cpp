// A program that stands in for the client and the monitor: it writes how it
// was started to "<its own file>.args" (the program as the command line named
// it, then its raw argument text) and ends.
#include <unistd.h>

#include <climits>
#include <fstream>
#include <string>

#include "win32/process.h"

int main(int argc, char** argv) {
  char self[PATH_MAX] = {};
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return 1;
  const std::string record = std::string(self, static_cast<std::size_t>(length)) + ".args";
  const std::string partial = record + ".part";
  {
    std::ofstream out(partial, std::ios::trunc);
    out << argv[0] << '\n' << kt::process::CommandLineFromArgs(argc, argv) << '\n';
  }
  // Appears whole, so a waiting test never reads half of it.
  return std::rename(partial.c_str(), record.c_str()) == 0 ? 0 : 1;
}
