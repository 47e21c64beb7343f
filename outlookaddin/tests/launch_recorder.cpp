// Stands in for the client program when the add-in starts it: appends its
// arguments, joined by blanks, as one line to the file named by
// KT_LAUNCH_RECORD (an empty line for a start without arguments), and ends.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const char* record = std::getenv("KT_LAUNCH_RECORD");
  if (!record) return 2;
  std::string line;
  for (int i = 1; i < argc; ++i) line += (i > 1 ? " " : "") + std::string(argv[i]);
  FILE* out = std::fopen(record, "a");
  if (!out) return 1;
  std::fprintf(out, "%s\n", line.c_str());
  std::fclose(out);
  return 0;
}
