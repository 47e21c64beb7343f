// The test host program: "serve" runs a host of the test class until its
// standard input ends; "hold" is a client that creates an object of the
// class, takes its child and holds both until it is killed.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

#include "com/invoke.h"
#include "com/local_server_host.h"
#include "call_queue.h"
#include "test_class.h"

namespace {

void Say(const char* line) {
  [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, line, strlen(line));
}

int Serve() {
  remote_test::CallQueue calls;
  std::unique_ptr<kt::com::LocalServerHost> host;
  HRESULT hr = kt::com::LocalServerHost::Start(
      {{remote_test::kClsid, remote_test::kProgId, kt::com::CreatorOf<remote_test::Echo>()}},
      [&](const std::function<void()>& call) { calls.Run(call); }, &host);
  if (FAILED(hr)) {
    std::fprintf(stderr, "cannot serve: %08X\n", static_cast<unsigned>(hr));
    return 1;
  }
  // The end of standard input stops the host.
  std::thread watch([&] {
    char c;
    while (read(STDIN_FILENO, &c, 1) > 0) {
    }
    calls.Stop();
  });
  Say("ready\n");
  calls.Loop();
  watch.join();
  host.reset();  // the queue no longer runs calls: calls in flight end without it
  return 0;
}

int Hold() {
  CoInitialize(nullptr);
  ComPtr<IDispatch> app;
  kt::com::Variant child;
  if (FAILED(kt::com::CreateDispatch(remote_test::kProgId, &app)) ||
      FAILED(kt::com::Invoke(app.Get(), remote_test::kChild, DISPATCH_PROPERTYGET, &child, {}))) {
    return 1;
  }
  Say("holding\n");
  for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "serve") == 0) return Serve();
  if (argc == 2 && std::strcmp(argv[1], "hold") == 0) return Hold();
  std::fprintf(stderr, "usage: %s serve|hold\n", argv[0]);
  return 2;
}
