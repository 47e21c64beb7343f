/* Loaded into a program (LD_PRELOAD) that takes a secret only as an argument,
 * so that the secret never stands on its command line, which any local user
 * can read in /proc: before the program's main runs, each argument of the form
 * "@@<path>" is replaced by the first line of the file <path>. The command line
 * keeps showing the path; the program sees the secret.
 * The rig compiles it for microsocks, whose password is an argument. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char* first_line(const char* path) {
  FILE* f = fopen(path, "r");
  if (!f) return NULL;
  char* line = NULL;
  size_t size = 0;
  ssize_t n = getline(&line, &size, f);
  fclose(f);
  if (n < 0) {
    free(line);
    return NULL;
  }
  line[strcspn(line, "\r\n")] = '\0';
  return line;
}

/* glibc hands the program's argument vector to a library's constructors; the
 * program's main receives the same vector. */
__attribute__((constructor)) static void replace_file_arguments(int argc, char** argv, char** envp) {
  (void)envp;
  for (int i = 1; i < argc; ++i) {
    if (strncmp(argv[i], "@@", 2) != 0) continue;
    char* value = first_line(argv[i] + 2);
    if (!value) {
      fprintf(stderr, "cannot read the argument file %s\n", argv[i] + 2);
      _exit(1);
    }
    argv[i] = value;
  }
  unsetenv("LD_PRELOAD");
}
