// Compiled into every test program: a TESSAROVAL_ROOT for the whole process
// when none is set, so that a test without a root of its own (KtTestRoot)
// still writes nothing into the user's folders or the shared /tmp/tessaroval-<uid>.
// It is removed when the program ends.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

class ProcessRoot {
 public:
  ProcessRoot() {
    if (getenv("TESSAROVAL_ROOT")) return;
    std::string dir = "/tmp/kttest-process.XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) return;
    root_ = dir;
    owner_ = getpid();
    setenv("TESSAROVAL_ROOT", root_.c_str(), 1);
  }
  ~ProcessRoot() {
    // A forked child that exits normally leaves the root to its parent.
    if (root_.empty() || getpid() != owner_) return;
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  ProcessRoot(const ProcessRoot&) = delete;
  ProcessRoot& operator=(const ProcessRoot&) = delete;

 private:
  std::string root_;
  pid_t owner_ = 0;
};

const ProcessRoot process_root;

}  // namespace
