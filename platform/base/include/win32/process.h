// Processes: starting programs from a command line, and finding the user's
// running programs by name.
//
// Starting. A command line is the system's text form: the program, then the
// arguments, e.g. "\"/opt/tessaroval/tessaroval\" 20,0A1B,2,0C3D". The program
// is the first token (quoted, or up to the first blank); backslashes in it are
// read as '/', a name that ends in ".exe" also finds the program without it,
// and a bare name is looked up in PATH only. No shell is involved: the child's
// argv is the line split by the system's C runtime rules (blanks separate,
// double quotes group, a backslash escapes only before a quote, "" inside
// quotes is a quote), argv[0] being the program as the line names it. A
// program of ours gets its raw argument text back with CommandLineFromArgs,
// which quotes each argument so that splitting gives it back exactly; a line
// whose arguments hold no quotes or blanks (every form the client accepts)
// comes back unchanged.
//
// The child inherits the environment and the descriptors not marked
// close-on-exec. Processes are reaped: a handle waits for the child; a child
// whose handles are closed first is collected by the next call here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win32/handles.h"
#include "win32/wintypes.h"

#define STARTF_USESHOWWINDOW 0x00000001u

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

// The members callers set; the window show state is accepted and not used.
struct STARTUPINFOA {
  DWORD cb;
  DWORD dwFlags;
  WORD wShowWindow;
};
using LPSTARTUPINFOA = STARTUPINFOA*;

struct PROCESS_INFORMATION {
  HANDLE hProcess;  // signalled when the process ends
  HANDLE hThread;   // a second handle to the same process
  DWORD dwProcessId;
  DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

namespace kt::process {

// `line` split into argv by the C runtime rules (argv[0] first).
std::vector<std::string> SplitCommandLine(std::string_view line);

// The arguments of a line that holds no program name.
std::vector<std::string> SplitArguments(std::string_view text);

// `arg` quoted (only when needed) so that splitting gives it back.
std::string QuoteArgument(std::string_view arg);

// The raw argument text of a program of ours: argv[1..] quoted and joined.
std::string CommandLineFromArgs(int argc, const char* const* argv);

// Ids of this user's running processes whose program file has the base name
// `name`, compared without regard to case; a name ending in ".exe" also
// matches the program without it. No limit on their number; this process is
// among them when its name matches.
std::vector<DWORD> FindProcessesByName(std::string_view name);

// The program that opens addresses ("http:", "qvc:", ...) for ShellExecute;
// "xdg-open" unless set. Tests set their own. A "mailto:" address always goes
// to "xdg-email", which opens a new mail in the user's mail program.
void SetUrlOpener(std::string program);

// One running process of this user: its id and its program file's base name.
struct ProcessEntry {
  DWORD id = 0;
  std::string name;
};

// This user's running processes in the system's order (this one among them).
// False when the process table cannot be read.
bool ListProcesses(std::vector<ProcessEntry>& processes);

// ShellExecute without the owner window: the "open" verb (or none) on an
// address or a program. Returns a value above 32 on success, else an SE_ERR_
// code.
std::intptr_t ShellOpen(LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory);

// One ShellExecute call as the caller made it.
struct ShellCall {
  std::string verb;
  std::string file;
  std::string parameters;
  std::string directory;
};

// Tests: while a recorder lives, ShellOpen records every call here, starts
// nothing and answers success. One at a time; it records calls from any thread.
class ShellRecorder {
 public:
  ShellRecorder();
  ~ShellRecorder();
  ShellRecorder(const ShellRecorder&) = delete;
  ShellRecorder& operator=(const ShellRecorder&) = delete;
  std::vector<ShellCall> Calls() const;
};

}  // namespace kt::process

// `application` may name the program; otherwise the line's first token does.
// Neither an environment block nor CREATE_SUSPENDED is supported
// (ERROR_NOT_SUPPORTED). A missing program gives ERROR_FILE_NOT_FOUND, a
// working folder that is not a folder ERROR_DIRECTORY.
BOOL CreateProcessA(LPCSTR application, LPSTR command_line, LPSECURITY_ATTRIBUTES process_attributes,
                    LPSECURITY_ATTRIBUTES thread_attributes, BOOL inherit_handles, DWORD flags,
                    LPVOID environment, LPCSTR directory, LPSTARTUPINFOA startup, LPPROCESS_INFORMATION info);

// Starts the command line without waiting; above 31 on success, else 0,
// ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND or ERROR_BAD_FORMAT.
UINT WinExec(LPCSTR command_line, UINT show);

// The shell's "open": an address goes to the address opener ("xdg-email" for
// "mailto:") as its one argument; a program (its path may be enclosed in
// quotes) starts with `parameters` as its argument text in `directory`. The
// owner window and the show state are not used.
template <class Owner>
HINSTANCE ShellExecuteA(Owner /*owner*/, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        INT /*show*/) {
  return reinterpret_cast<HINSTANCE>(kt::process::ShellOpen(verb, file, parameters, directory));
}

DWORD GetCurrentProcessId();
