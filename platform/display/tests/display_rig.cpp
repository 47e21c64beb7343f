/*
 * Runs programs under test on a private Xvfb server, drives them with xdotool, and inspects them
 * with Xlib and ImageMagick. The DisplayRig constructor makes a temporary folder, writes an
 * authority cookie into it, starts Xvfb and learns its display number. Every later child gets
 * DISPLAY and XAUTHORITY pointing at that server, and the destructor stops all children before
 * removing the folder. The path handed to the program as TESSAROVAL_DISPLAY_STATE is the same file
 * State() reads back. DisplayState::Parse turns that file's line records into ShownWindow entries,
 * which the Find and Unfitted helpers then search.
 */
#include "display_rig.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

// The process environment, used by Environment() as the base for every child's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// A backslash maps the next character: t to tab, n to newline, and anything else to itself, so a
// doubled backslash gives one backslash. A lone trailing backslash is kept. For example, a,
// backslash, t, b becomes a, tab, b.
std::string Unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char c = text[++i];
      out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Raw tabs split the text first, and each cell is unescaped afterwards, so an escaped tab stays
// inside its cell. Empty text gives one empty cell, and "a<tab>b<tab>" gives three cells, the last
// one empty.
std::vector<std::string> SplitTabs(const std::string& text) {
  std::vector<std::string> out;
  std::string cell;
  for (char c : text) {
    if (c == '\t') {
      out.push_back(Unescaped(cell));
      cell.clear();
    } else {
      cell += c;
    }
  }
  out.push_back(Unescaped(cell));
  return out;
}

// Spawns `argv` with `env`, its standard output and error to `log` (or /dev/null).
// Spawns `argv` with `env`, its standard output and error to `log`.
// Descriptors without FD_CLOEXEC are inherited. The child ends with the test
// program, even when that crashes.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& log) {
  // These pointers borrow the strings of argv and env. Those strings are still alive in the forked
  // child when execvpe copies them.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // The parent's pid is taken before the fork so the child can tell whether the parent died before
  // the death signal was armed.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  // The parent gets the child's pid here, or -1 when fork failed. Only the child runs the lines
  // below.
  if (pid != 0) return pid;
  // SIGKILL on parent death stops the child when the test program ends. If the parent is already
  // gone by now, getppid no longer matches and the child quits at once.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
  const int in = open("/dev/null", O_RDONLY);
  const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  // Standard input comes from /dev/null so the child never reads the test's terminal. O_APPEND
  // lets several children share one log, since other.log is used by both RunToEnd and StartOther.
  // Every setup failure exits with 127, the same code as a failed exec.
  if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(127);
  execvpe(args[0], args.data(), envp.data());
  _exit(127);
}

// The environment with `extra` set over it (a later entry of `extra` wins).
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
  // An entry's name is its text up to the first '='. An entry without '=' is a name in full.
  auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> env;
  std::vector<std::string> names;
  // Walking extra from the back keeps the last entry for each name and skips earlier ones. For
  // example, {"A=1", "A=2"} yields only A=2.
  for (auto it = extra.rbegin(); it != extra.rend(); ++it) {
    if (std::find(names.begin(), names.end(), name_of(*it)) != names.end()) continue;
    names.push_back(name_of(*it));
    env.push_back(*it);
  }
  // An inherited variable is kept only if extra does not name it, so overrides come first and each
  // name appears once.
  for (char** e = environ; *e; ++e) {
    if (std::find(names.begin(), names.end(), name_of(*e)) == names.end()) env.push_back(*e);
  }
  return env;
}

// An authority file with one cookie for any display of this machine
// (family "wild"), from the kernel's random bytes; mode 0600.
bool WriteCookie(const std::string& path) {
  // The record follows the Xauthority layout: a two-byte family, then address, display number,
  // auth name and auth data. Each of those four fields is written as a 16-bit big-endian length
  // followed by its bytes.
  unsigned char cookie[16];
  std::ifstream random("/dev/urandom", std::ios::binary);
  if (!random.read(reinterpret_cast<char*>(cookie), sizeof cookie)) return false;
  const std::string name = "MIT-MAGIC-COOKIE-1";
  std::string record;
  // The length is written high byte first. For example, the 18-byte name gets the bytes 0x00 and
  // 0x12.
  auto field = [&](const void* data, std::size_t size) {
    record += static_cast<char>(size >> 8);
    record += static_cast<char>(size & 0xFF);
    record.append(static_cast<const char*>(data), size);
  };
  record += "\xff\xff";  // FamilyWild
  field("", 0);          // address
  field("", 0);          // display number
  field(name.data(), name.size());
  field(cookie, sizeof cookie);
  // O_EXCL makes this fail if the file already exists, so an existing file is never overwritten.
  // O_CLOEXEC keeps the descriptor out of spawned children.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // A short write counts as failure, and so does a failed close.
  const bool ok = write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
  return close(fd) == 0 && ok;
}

// Waits `grace` for `pid` to end (after SIGTERM when `terminate`), then
// kills it; its exit status (-1: killed or none).
int StopPid(pid_t pid, std::chrono::seconds grace, bool terminate = true) {
  // A pid of zero or below means the process was never started or is already stopped. Returning
  // early also keeps kill() from signalling a whole process group (pid 0) or every process (pid
  // -1).
  if (pid <= 0) return -1;
  // Without terminate, as in RunToEnd, the process gets its full grace time to end on its own
  // before SIGKILL.
  if (terminate) kill(pid, SIGTERM);
  const auto until = std::chrono::steady_clock::now() + grace;
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    // The process is polled every 20 ms. Only a normal exit gives its code; death by a signal also
    // yields -1.
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Once the grace time runs out, the process is killed and reaped so no zombie is left.
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

}  // namespace

// Returns the first shown frame whose text equals title exactly. The pointer refers into windows
// and lives only as long as this state.
const ShownWindow* DisplayState::FindFrame(const std::string& title) const {
  for (const ShownWindow& w : windows)
    if (w.kind == "frame" && w.shown && w.text == title) return &w;
  return nullptr;
}

// A control is any window whose root handle is the frame's, other than the frame itself, that has
// the given id. Whether it is shown is not checked, and the first match wins.
const ShownWindow* DisplayState::FindControl(const ShownWindow& frame, int id) const {
  for (const ShownWindow& w : windows)
    if (w.root == frame.hwnd && w.hwnd != frame.hwnd && w.id == id) return &w;
  return nullptr;
}

// Collects two kinds of messages: "cut" texts reported inside the frame, and labelled controls
// whose needed size exceeds the size they were given.
std::vector<std::string> DisplayState::Unfitted(const ShownWindow& frame) const {
  // Only these kinds are checked against their needed size.
  static const std::set<std::string> kLabelled{"push-button", "check-box", "radio-button",
                                               "group-box",   "edit",      "static"};
  std::vector<std::string> out;
  for (const ShownWindow& w : windows) {
    // Cut texts are collected from every shown window with this root, the frame itself included,
    // whatever its kind.
    if (w.root == frame.hwnd && w.shown)
      for (const std::string& text : w.cut) out.push_back(w.kind + " shows \"" + text + "\" cut");
    if (w.root != frame.hwnd || w.hwnd == frame.hwnd || !kLabelled.count(w.kind)) continue;
    // A need_width of 0 means no need was reported. A control passes when both dimensions fit; for
    // example, a need of 80x20 in a 75x20 space is reported.
    if (w.need_width == 0 || (w.need_width <= w.table_width && w.need_height <= w.table_height)) continue;
    out.push_back(w.kind + " \"" + w.text + "\" needs " + std::to_string(w.need_width) + "x" +
                  std::to_string(w.need_height) + " in " + std::to_string(w.table_width) + "x" +
                  std::to_string(w.table_height));
  }
  return out;
}

// Each line's first word is its key. "popup" and "menu" set flags for the whole state. "window"
// starts a record that the following keys fill until "end". Other keys outside a record are
// ignored, and so are unknown keys.
DisplayState DisplayState::Parse(const std::string& text) {
  DisplayState state;
  std::istringstream lines(text);
  std::string line;
  // The target record is always re-taken from back() after emplace_back. No pointer is kept past a
  // reallocation of windows.
  ShownWindow* w = nullptr;
  while (std::getline(lines, line)) {
    const std::size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    // A line without a space has an empty rest, so numeric fields keep their defaults.
    const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    std::istringstream in(rest);
    if (key == "popup") {
      // Only the exact text "1" counts as open.
      state.popup_open = rest == "1";
    } else if (key == "menu") {
      state.menu_open = rest == "1";
    } else if (key == "window") {
      state.windows.emplace_back();
      w = &state.windows.back();
      int shown = 0;
      in >> std::hex >> w->hwnd >> std::dec >> w->kind >> shown >> w->x >> w->y >> w->width >> w->height;
      w->shown = shown != 0;
    } else if (!w) {
      continue;
    } else if (key == "root") {
      in >> std::hex >> w->root;
    } else if (key == "class") {
      w->class_name = Unescaped(rest);
    } else if (key == "size") {
      in >> w->table_width >> w->table_height;
    } else if (key == "id") {
      in >> w->id;
    } else if (key == "text") {
      w->text = Unescaped(rest);
    } else if (key == "flags") {
      int visible = 0, enabled = 0, focused = 0;
      in >> visible >> enabled >> focused >> w->check >> w->selection;
      w->visible = visible != 0;
      w->enabled = enabled != 0;
      w->focused = focused != 0;
    } else if (key == "shown-check") {
      in >> w->shown_check;
    } else if (key == "shown-password") {
      in >> w->shown_password;
    } else if (key == "shown-caret") {
      in >> w->shown_caret;
    } else if (key == "shown-value") {
      in >> w->shown_value;
    } else if (key == "selection") {
      in >> w->selection_from >> w->selection_to;
    } else if (key == "shown-selection") {
      in >> w->shown_from >> w->shown_to;
    } else if (key == "drawn") {
      w->drawn.push_back(Unescaped(rest));
    } else if (key == "drawnbox") {
      ShownWindow::Box b;
      in >> b.x >> b.y >> b.width >> b.height;
      w->drawn_boxes.push_back(b);
    } else if (key == "cut") {
      w->cut.push_back(Unescaped(rest));
    } else if (key == "tip") {
      w->tip = Unescaped(rest);
    } else if (key == "cursor") {
      w->cursor = rest;
    } else if (key == "need") {
      in >> w->need_width >> w->need_height;
    } else if (key == "menubar") {
      in >> w->bar_x >> w->bar_y >> w->bar_width >> w->bar_height;
    } else if (key == "menutitle") {
      ShownWindow::Box b;
      in >> b.x >> b.y >> b.width >> b.height;
      w->menu_titles.push_back(b);
    } else if (key == "list") {
      int open = 0;
      in >> open >> w->list_shown;
      w->list_open = open != 0;
    } else if (key == "listitem") {
      ShownWindow::ListItem item;
      in >> item.box.x >> item.box.y >> item.box.width >> item.box.height;
      std::string text;
      // The text follows the box after one space, which get() consumes. Without that space the
      // text stays empty.
      if (in.get() == ' ') std::getline(in, text);
      item.text = Unescaped(text);
      w->list_items.push_back(std::move(item));
    } else if (key == "scrollbar") {
      in >> w->scroll_bar.x >> w->scroll_bar.y >> w->scroll_bar.width >> w->scroll_bar.height >>
          w->scroll_position >> w->scroll_page >> w->scroll_range;
    } else if (key == "item") {
      w->items.push_back(Unescaped(rest));
    } else if (key == "column") {
      int width = 0;
      in >> width;
      const std::size_t at = rest.find(' ');
      // The width is the first word and the label is everything after the first space. For
      // example, "120 Name" gives width 120 and label "Name", while a bare width gives an empty
      // label.
      w->columns.emplace_back(width,
                              at == std::string::npos ? std::string() : Unescaped(rest.substr(at + 1)));
    } else if (key == "row") {
      ShownWindow::Row row;
      // The first character is the selection flag, and the cells start after the flag and one
      // separator. For example, "1 a<tab>b" is a selected row with cells a and b. A rest of two
      // characters or fewer gives one empty cell.
      row.selected = !rest.empty() && rest[0] == '1';
      row.cells = SplitTabs(rest.size() > 2 ? rest.substr(2) : std::string());
      w->rows.push_back(std::move(row));
    } else if (key == "rowbox") {
      // A row box applies to the most recent row and is dropped when no row came first.
      if (!w->rows.empty()) {
        ShownWindow::Box& b = w->rows.back().box;
        in >> b.x >> b.y >> b.width >> b.height;
      }
    } else if (key == "end") {
      // After "end", the lines that follow no longer touch any record until the next window line.
      w = nullptr;
    }
  }
  return state;
}

// On any failure the constructor returns early, leaving display_ empty and any started Xvfb
// stopped.
DisplayRig::DisplayRig() {
  const char* tmp = std::getenv("TMPDIR");
  // mkdtemp needs a writable, NUL-terminated buffer ending in XXXXXX, which it replaces in place.
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/kt-display.XXXXXX";
  std::vector<char> buffer(templ.begin(), templ.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data())) folder_ = buffer.data();
  // Only holders of the cookie (in the rig's folder, 0700) reach the screen.
  xauthority_ = folder_ + "/xauthority";
  // An empty folder_ means mkdtemp failed, so there is nowhere to keep the cookie.
  if (folder_.empty() || !WriteCookie(xauthority_)) return;
  // Xvfb picks a free display and writes its number to the pipe.
  int fds[2];
  // Both ends are created close-on-exec. Then only the write end has that flag cleared, so Xvfb
  // inherits the write end and not the read end.
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  fcntl(fds[1], F_SETFD, 0);
  // -displayfd takes the inherited descriptor's number. -nolisten tcp limits the server to local
  // connections, and -noreset keeps it from resetting when its last client leaves.
  xvfb_pid_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-auth", xauthority_, "-screen", "0",
                     "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                    Environment({}), folder_ + "/xvfb.log");
  // The parent closes its copy of the write end so that read() sees end-of-file if Xvfb exits
  // without writing.
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Reading stops at the first newline, at end-of-file or an error, or after 20 seconds, polling
  // every 100 ms.
  while (xvfb_pid_ > 0 && std::chrono::steady_clock::now() < until &&
         number.find('\n') == std::string::npos) {
    if (poll(&p, 1, 100) > 0) {
      char c[16];
      const ssize_t n = read(fds[0], c, sizeof c);
      if (n <= 0) break;
      number.append(c, static_cast<std::size_t>(n));
    }
  }
  close(fds[0]);
  // Without a complete line, the server is taken as not ready and is stopped.
  if (number.find('\n') == std::string::npos) {
    StopPid(xvfb_pid_, std::chrono::seconds(5));
    xvfb_pid_ = -1;
    return;
  }
  // For example, "3\n" read from the pipe gives ":3".
  display_ = ":" + number.substr(0, number.find('\n'));
}

// Clients go first: the program, the other program, the other X connection, then the window
// manager. Xvfb is stopped last, and the folder is removed with errors ignored.
DisplayRig::~DisplayRig() {
  StopOther();
  Stop();
  if (other_) XCloseDisplay(other_);
  StopPid(wm_pid_, std::chrono::seconds(10));
  StopPid(xvfb_pid_, std::chrono::seconds(10));
  std::error_code ec;
  if (!folder_.empty()) fs::remove_all(folder_, ec);
}

std::vector<std::string> DisplayRig::ProgramEnvironment(const std::string& state,
                                                        const std::vector<std::string>& env) const {
  // clang-format off
  std::vector<std::string> extra{
      "DISPLAY=" + display_,
      "XAUTHORITY=" + xauthority_,
      "TESSAROVAL_HEADLESS=0",
      "TESSAROVAL_DISPLAY_STATE=" + state,
      "NO_AT_BRIDGE=1",
      "GSETTINGS_BACKEND=memory",
      "LSAN_OPTIONS=suppressions=" KT_LSAN_SUPPRESSIONS};
  // clang-format on
  extra.insert(extra.end(), env.begin(), env.end());
  // The caller's env comes after the defaults, so Environment's last-one-wins rule lets the caller
  // override any of them, DISPLAY included.
  return Environment(extra);
}

bool DisplayRig::Start(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& env) {
  if (!ok()) return false;
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  // The state path is the file State() reads, and program.log is what ProgramLog() returns.
  program_pid_ = Spawn(argv, ProgramEnvironment(folder_ + "/state", env), folder_ + "/program.log");
  return program_pid_ > 0;
}

int DisplayRig::RunToEnd(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env) {
  if (!ok()) return -1;
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  // This shares state.other and other.log with StartOther. It waits up to 120 seconds with no
  // SIGTERM, then kills the program. It returns the exit code, or -1.
  const pid_t pid = Spawn(argv, ProgramEnvironment(folder_ + "/state.other", env), folder_ + "/other.log");
  return StopPid(pid, std::chrono::seconds(120), false);
}

bool DisplayRig::StartOther(const std::string& program, const std::vector<std::string>& args,
                            const std::vector<std::string>& env) {
  // Only one other program runs at a time, and a second start returns false.
  if (!ok() || other_pid_ > 0) return false;
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  other_pid_ = Spawn(argv, ProgramEnvironment(folder_ + "/state.other", env), folder_ + "/other.log");
  return other_pid_ > 0;
}

// WNOWAIT leaves an ended child unreaped so StopOther can still read its status. A zero si_pid
// means it has not ended. A failing waitid counts as not running.
bool DisplayRig::OtherRunning() {
  siginfo_t info{};
  return other_pid_ > 0 &&
         waitid(P_PID, static_cast<id_t>(other_pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

int DisplayRig::StopOther() {
  // Resetting the pid makes a repeat call return -1 without signalling anything.
  const int status = StopPid(other_pid_, std::chrono::seconds(15));
  other_pid_ = -1;
  return status;
}

int DisplayRig::Stop() {
  const int status = StopPid(program_pid_, std::chrono::seconds(15));
  program_pid_ = -1;
  return status;
}

bool DisplayRig::Running() {
  // Not reaped here: Stop() still reads its exit status.
  siginfo_t info{};
  return program_pid_ > 0 &&
         waitid(P_PID, static_cast<id_t>(program_pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

// This is false when no program was started or the kill fails.
bool DisplayRig::Signal(int sig) { return program_pid_ > 0 && kill(program_pid_, sig) == 0; }

// Running() is checked at least once even with a zero limit, then again every 20 ms. The program
// is not reaped here.
bool DisplayRig::WaitForEnd(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (Running()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The caller owns the returned connection and must close it with XCloseDisplay. The result is null
// when the rig has no server or the connection fails.
Display* DisplayRig::OpenDisplay() const {
  if (!ok()) return nullptr;
  // Xlib reads the authority file from the environment.
  const char* was = std::getenv("XAUTHORITY");
  // The old value is copied because setenv may release the memory that getenv returned.
  const std::string previous = was ? was : "";
  setenv("XAUTHORITY", xauthority_.c_str(), 1);
  Display* x = XOpenDisplay(display_.c_str());
  if (was)
    setenv("XAUTHORITY", previous.c_str(), 1);
  else
    unsetenv("XAUTHORITY");
  return x;
}

bool DisplayRig::StartWindowManager() {
  if (!ok() || wm_pid_ > 0) return false;
  // HOME points at the rig folder, so anything the window manager reads or writes under HOME stays
  // there.
  wm_pid_ = Spawn({"openbox", "--sm-disable"},
                  Environment({"DISPLAY=" + display_, "XAUTHORITY=" + xauthority_, "HOME=" + folder_}),
                  folder_ + "/wm.log");
  // wm_pid_ stays set even when readiness fails below, so the destructor still stops the window
  // manager.
  if (wm_pid_ <= 0) return false;
  // Ready once it names itself on the screen (_NET_SUPPORTING_WM_CHECK).
  Display* x = OpenDisplay();
  if (!x) return false;
  const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
  bool ready = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!ready && std::chrono::steady_clock::now() < until) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // One item of any type is asked for. Readiness means the root window carries that property
    // with exactly one value.
    ready = XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, AnyPropertyType, &type, &format,
                               &items, &after, &data) == Success &&
            items == 1;
    if (data) XFree(data);
    siginfo_t info{};
    // If the window manager has ended, waiting for the rest of the two minutes is pointless.
    // WNOWAIT leaves it for StopPid to reap.
    if (!ready && waitid(P_PID, static_cast<id_t>(wm_pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid != 0)
      break;  // it ended
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  XCloseDisplay(x);
  return ready;
}

bool DisplayRig::OpenOtherWindow(const std::string& title, int x, int y, int width, int height) {
  // One connection is opened on first use and kept until the destructor. Windows made on it stay
  // mapped while it is open.
  if (!other_) other_ = OpenDisplay();
  if (!other_) return false;
  const int screen = DefaultScreen(other_);
  const Window w = XCreateSimpleWindow(other_, RootWindow(other_, screen), x, y, static_cast<unsigned>(width),
                                       static_cast<unsigned>(height), 0, BlackPixel(other_, screen),
                                       WhitePixel(other_, screen));
  XStoreName(other_, w, title.c_str());
  // Placed where asked: a window manager honours a position the user gave.
  XSizeHints hints{};
  // User-given position and size flags ask the window manager to place the window exactly where
  // asked.
  hints.flags = USPosition | USSize;
  hints.x = x;
  hints.y = y;
  hints.width = width;
  hints.height = height;
  XSetWMNormalHints(other_, w, &hints);
  XMapRaised(other_, w);
  // XSync returns only after the server has handled the create, name and map requests.
  XSync(other_, False);
  return true;
}

bool DisplayRig::Minimize(const std::string& title) {
  // The title is matched as a regular expression anchored at both ends, so regex characters in it
  // keep their meaning. %@ acts on every match.
  return Run({"xdotool", "search", "--name", "^" + title + "$", "windowminimize", "%@"});
}

// A missing or unreadable file parses as an empty state.
DisplayState DisplayRig::State() const {
  std::ifstream in(folder_ + "/state", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return DisplayState::Parse(text.str());
}

DisplayState DisplayRig::OtherState() const {
  std::ifstream in(folder_ + "/state.other", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return DisplayState::Parse(text.str());
}

// The state is read at least once even with a zero limit, then every 50 ms. The result is the
// first state that satisfies done.
std::optional<DisplayState> DisplayRig::WaitFor(const std::function<bool(const DisplayState&)>& done,
                                                std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    DisplayState state = State();
    if (done(state)) return state;
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// This blocks until the tool exits and is true only for exit code 0. Tool output is appended to
// tools.log.
bool DisplayRig::Run(const std::vector<std::string>& argv) {
  const pid_t pid =
      Spawn(argv, Environment({"DISPLAY=" + display_, "XAUTHORITY=" + xauthority_}), folder_ + "/tools.log");
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// --sync is added only when the target differs from the last position moved to through this rig.
// The remembered position is updated before the command runs, even if it then fails.
std::vector<std::string> DisplayRig::MoveWords(int x, int y) {
  std::vector<std::string> words{"mousemove"};
  if (x != pointer_x_ || y != pointer_y_) words.push_back("--sync");
  words.push_back(std::to_string(x));
  words.push_back(std::to_string(y));
  pointer_x_ = x;
  pointer_y_ = y;
  return words;
}

namespace {

// The word groups are joined into one xdotool command line, so all steps run in one process, in
// order.
std::vector<std::string> Xdotool(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> argv{"xdotool"};
  for (const auto& part : parts) argv.insert(argv.end(), part.begin(), part.end());
  return argv;
}

}  // namespace

bool DisplayRig::ClickAt(int x, int y, int button) {
  return Run(Xdotool({MoveWords(x, y), {"click", std::to_string(button)}}));
}

bool DisplayRig::ClickWith(const std::string& key, int x, int y) {
  // The key stays held across the move and the click and is released afterwards.
  return Run(Xdotool({{"keydown", key}, MoveWords(x, y), {"click", "1", "keyup", key}}));
}

bool DisplayRig::PickMenu(const ShownWindow& w, std::size_t title, int item) {
  if (title >= w.menu_titles.size()) return false;
  const ShownWindow::Box& t = w.menu_titles[title];
  if (!ClickAt(t.x + t.width / 2, t.y + t.height / 2)) return false;
  // A loaded machine may show the drop-down late; a click before it shows
  // lands on the window underneath.
  if (!WaitFor([](const DisplayState& s) { return s.menu_open; })) return false;
  // The menu drops below its title; items are about a title's height apart
  // (separators less, which a short offset into the item absorbs).
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // For example, with a title box at x=100, y=0, height 20, item 2 is clicked at (120, 76), since
  // 0 + 20 + 4 + 2·21 + 10 = 76.
  return ClickAt(t.x + 20, t.y + t.height + 4 + item * (t.height + 1) + t.height / 2);
}

bool DisplayRig::Drag(int from_x, int from_y, int to_x, int to_y) {
  return Run(
      Xdotool({MoveWords(from_x, from_y), {"mousedown", "1"}, MoveWords(to_x, to_y), {"mouseup", "1"}}));
}

bool DisplayRig::Press(int x, int y) { return Run(Xdotool({MoveWords(x, y), {"mousedown", "1"}})); }

bool DisplayRig::Release() { return Run({"xdotool", "mouseup", "1"}); }

bool DisplayRig::MoveTo(int x, int y) { return Run(Xdotool({MoveWords(x, y)})); }

bool DisplayRig::Type(const std::string& text) {
  // "--" ends xdotool's options so text starting with '-' is typed as is. Keys are typed 30 ms
  // apart.
  return Run({"xdotool", "type", "--delay", "30", "--", text});
}

bool DisplayRig::Key(const std::string& keysym) { return Run({"xdotool", "key", "--", keysym}); }

bool DisplayRig::Keys(const std::vector<std::string>& keysyms) {
  // All keys go to one process with no delay between them.
  std::vector<std::string> argv{"xdotool", "key", "--delay", "0", "--"};
  argv.insert(argv.end(), keysyms.begin(), keysyms.end());
  return Run(argv);
}

bool DisplayRig::Shot(int x, int y, int width, int height, int* shot_width, int* shot_height,
                      double* deviation) {
  // Each shot gets a new number from shots_, so earlier images stay for Keep().
  const std::string shot = folder_ + "/shot-" + std::to_string(++shots_) + ".png";
  // +repage drops the crop offset so the PNG is exactly the region. A region reaching past the
  // 1280x1024 screen yields a smaller image.
  if (!Run({"import", "-display", display_, "-window", "root", "-crop",
            std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" +
                std::to_string(y),
            "+repage", shot}))
    return false;
  const std::string info = folder_ + "/shot-info";
  const pid_t pid =
      Spawn({"identify", "-format", "%w %h %[fx:standard_deviation]", shot}, Environment({}), info);
  int status = 0;
  waitpid(pid, &status, 0);
  // The outputs are zeroed first, so anything identify did not write reads as 0. The result is
  // true once the capture itself succeeded.
  std::ifstream in(info);
  *shot_width = 0;
  *shot_height = 0;
  *deviation = 0;
  in >> *shot_width >> *shot_height >> *deviation;
  fs::remove(info);
  return true;
}

bool DisplayRig::ScreenshotShows(const ShownWindow& w, std::string* why) {
  int width = 0, height = 0;
  double deviation = 0;
  if (!Shot(w.x, w.y, w.width, w.height, &width, &height, &deviation)) {
    *why = "no screenshot";
    return false;
  }
  // A size mismatch usually means part of the window lies off the screen.
  if (width != w.width || height != w.height) {
    *why = "screenshot is " + std::to_string(width) + "x" + std::to_string(height) + ", the window " +
           std::to_string(w.width) + "x" + std::to_string(w.height);
    return false;
  }
  // A standard deviation of zero means every pixel has the same colour.
  if (deviation <= 0.0) {
    *why = "the window's screenshot is one colour";
    return false;
  }
  return true;
}

bool DisplayRig::Plain(int x, int y, int width, int height) {
  int shot_width = 0, shot_height = 0;
  double deviation = 1;
  // True only when the whole region was captured and is a single colour.
  return Shot(x, y, width, height, &shot_width, &shot_height, &deviation) && shot_width == width &&
         shot_height == height && deviation <= 0.0;
}

// Returns "r,g,b" with each channel from 0 to 255, for example "255,255,255". The result is empty
// when the capture fails.
std::string DisplayRig::PixelAt(int x, int y) {
  const std::string shot = folder_ + "/shot-" + std::to_string(++shots_) + ".png";
  if (!Run({"import", "-display", display_, "-window", "root", "-crop",
            "1x1+" + std::to_string(x) + "+" + std::to_string(y), "+repage", shot}))
    return {};
  const std::string info = folder_ + "/pixel-info";
  const pid_t pid =
      Spawn({"convert", shot, "-format", "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]", "info:"},
            Environment({}), info);
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream in(info);
  std::string rgb;
  std::getline(in, rgb);
  fs::remove(info);
  return rgb;
}

// Returns each column's darkest grey level over the region's rows. For example, a 3x2 region with
// rows 200,10,255 and 50,90,255 gives 50,10,255. The result is empty on bad sizes, a failed tool
// or a short file.
std::vector<int> DisplayRig::DarkestByColumn(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return {};
  const std::string shot = folder_ + "/shot-" + std::to_string(++shots_) + ".png";
  const std::string grey = folder_ + "/columns.grey";
  if (!Run({"import", "-display", display_, "-window", "root", "-crop",
            std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" +
                std::to_string(y),
            "+repage", shot}) ||
      !Run({"convert", shot, "-colorspace", "gray", "-depth", "8", "gray:" + grey}))
    return {};
  std::ifstream in(grey, std::ios::binary);
  // The raw grey file holds one byte per pixel in row-major order, width·height bytes in all.
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  const bool whole = in.gcount() == static_cast<std::streamsize>(pixels.size());
  fs::remove(grey);
  if (!whole) return {};
  std::vector<int> darkest(static_cast<std::size_t>(width), 255);
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column)
      darkest[static_cast<std::size_t>(column)] =
          std::min<int>(darkest[static_cast<std::size_t>(column)],
                        pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                               static_cast<std::size_t>(column)]);
  return darkest;
}

namespace {

// The title of `w`, or of the first titled window inside it (a window
// manager's frame holds the program's window); empty when none is.
std::string TitleWithin(Display* x, Window w, int depth) {
  char* name = nullptr;
  std::string title;
  if (XFetchName(x, w, &name) && name) title = name;
  if (name) XFree(name);
  if (!title.empty() || depth == 0) return title;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(x, w, &root, &parent, &children, &count)) return title;
  // XQueryTree lists children from bottom to top, so walking backwards tries the topmost child
  // first. The search stops at the first non-empty title.
  for (unsigned i = count; i-- > 0 && title.empty();) title = TitleWithin(x, children[i], depth - 1);
  if (children) XFree(children);
  return title;
}

}  // namespace

// Returns the titles of viewable top-level windows from bottom to top. A window with no title
// within three levels is left out.
std::vector<std::string> DisplayRig::Stacking() {
  std::vector<std::string> titles;
  Display* x = OpenDisplay();
  if (!x) return titles;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes attributes{};
      if (!XGetWindowAttributes(x, children[i], &attributes) || attributes.map_state != IsViewable) continue;
      if (std::string title = TitleWithin(x, children[i], 3); !title.empty()) titles.push_back(title);
    }
    if (children) XFree(children);
  }
  XCloseDisplay(x);
  return titles;
}

std::vector<std::string> DisplayRig::StackedAs(const std::vector<std::string>& want) {
  std::vector<std::string> now;
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  // The wanted titles are read in stacking order and compared with want as a whole, every 50 ms
  // for up to two minutes. The last reading is returned so a failure can show it.
  while (now != want && std::chrono::steady_clock::now() < until) {
    if (!now.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    now.clear();
    for (const std::string& title : Stacking())
      if (std::find(want.begin(), want.end(), title) != want.end()) now.push_back(title);
    // This placeholder also makes the list non-empty, so the next pass sleeps before reading
    // again.
    if (now.empty()) now.push_back("(none shows)");
  }
  return now;
}

namespace {

// Whether the X window `w` is typed as a tooltip (_NET_WM_WINDOW_TYPE).
bool IsTip(Display* x, Window w) {
  const Atom property = XInternAtom(x, "_NET_WM_WINDOW_TYPE", False);
  const Atom tooltip = XInternAtom(x, "_NET_WM_WINDOW_TYPE_TOOLTIP", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  bool tip = false;
  // Up to 8 atoms are read. Xlib hands 32-bit property items back as an array of long, which
  // matches Atom.
  if (XGetWindowProperty(x, w, property, 0, 8, False, XA_ATOM, &type, &format, &items, &after, &data) ==
          Success &&
      data && format == 32) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < items; ++i) tip = tip || atoms[i] == tooltip;
  }
  if (data) XFree(data);
  return tip;
}

}  // namespace

std::optional<ShownWindow::Box> DisplayRig::WaitForTip(std::chrono::milliseconds limit) {
  Display* x = OpenDisplay();
  if (!x) return std::nullopt;
  std::optional<ShownWindow::Box> found;
  const auto until = std::chrono::steady_clock::now() + limit;
  // The first pass always runs, even with a zero limit. Each later pass waits 50 ms and rescans.
  for (bool first = true; !found && (first || std::chrono::steady_clock::now() < until); first = false) {
    if (!first) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) break;
    // Children are scanned top to bottom, and the first viewable one typed as a tooltip wins. Its
    // box is in root coordinates because its parent is the root.
    for (unsigned i = count; i-- > 0 && !found;) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable && IsTip(x, children[i]))
        found = ShownWindow::Box{a.x, a.y, a.width, a.height};
    }
    if (children) XFree(children);
  }
  XCloseDisplay(x);
  return found;
}

std::string DisplayRig::ProgramLog() const {
  std::ifstream in(folder_ + "/program.log", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void DisplayRig::Keep(const std::string& test_name) {
  const char* keep = std::getenv("KT_DISPLAY_KEEP");
  // Nothing is copied unless KT_DISPLAY_KEEP names a folder.
  if (!keep || !*keep) return;
  const fs::path to = fs::path(keep) / test_name;
  std::error_code ec;
  fs::create_directories(to, ec);
  for (const auto& entry : fs::directory_iterator(folder_, ec)) {
    const std::string name = entry.path().filename().string();
    // Only screenshots, logs and the two state files are copied. The cookie file and others stay
    // behind, copy errors are ignored, and an earlier copy is overwritten.
    if (name.ends_with(".png") || name.ends_with(".log") || name == "state" || name == "state.other")
      fs::copy_file(entry.path(), to / name, fs::copy_options::overwrite_existing, ec);
  }
  std::fprintf(stderr, "display test: its screenshots, logs and state are kept in %s\n", to.c_str());
}
