// Out-of-process automation: a host in a thread of this test and in a second
// process (the test host program), reached by ProgID through the registry.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "com/invoke.h"
#include "com/local_server_host.h"
#include "com_test.h"
#include "remote/call_queue.h"
#include "remote/test_class.h"
#include "win32/roots.h"
#include "win32/safearray.h"

extern char** environ;

namespace {

using kt::com::Variant;
using remote_test::Live;

// A host of the test class whose objects live on a thread of their own.
class InTestHost {
 public:
  InTestHost() : runner_([this] { calls_.Loop(); }) {}
  ~InTestHost() {
    Stop();
    calls_.Stop();
    runner_.join();
  }
  HRESULT Start() {
    return kt::com::LocalServerHost::Start(
        {{remote_test::kClsid, remote_test::kProgId, kt::com::CreatorOf<remote_test::Echo>()}},
        [this](const std::function<void()>& call) { calls_.Run(call); }, &host_);
  }
  void Stop() { host_.reset(); }
  kt::com::LocalServerHost* Get() { return host_.get(); }

 private:
  remote_test::CallQueue calls_;
  std::thread runner_;
  std::unique_ptr<kt::com::LocalServerHost> host_;
};

// The test host program, started with a pipe on its input and its output;
// killed (if still running) and waited for when this goes.
class HostProgram {
 public:
  explicit HostProgram(const char* mode) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    char* argv[] = {const_cast<char*>(KT_REMOTE_TEST_HOST_PATH), const_cast<char*>(mode), nullptr};
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
  }
  ~HostProgram() {
    if (input_ >= 0) close(input_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
  }
  // The next line the program writes, or "" when none comes within 10 s.
  std::string ReadLine() {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{output_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char c;
      if (read(output_, &c, 1) != 1) break;
      if (c == '\n') return line;
      line += c;
    }
    return "";
  }
  // Kills the program with `signal` and, unless it only stops, waits for it.
  void Signal(int signal) {
    if (pid_ <= 0) return;  // gone already (never kill(-1, ...))
    kill(pid_, signal);
    if (signal == SIGSTOP) {
      int status = 0;
      waitpid(pid_, &status, WUNTRACED);
      return;
    }
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
};

class RemoteTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    ASSERT_EQ(S_OK, kt::com::RegisterLocalServer({remote_test::kClsid, "Echo test class",
                                                  remote_test::kProgId, "", KT_REMOTE_TEST_HOST_PATH}));
  }
  void TearDown() override {
    kt::com::SetRemoteCallTimeout(std::chrono::seconds(30));
    ComTest::TearDown();
  }

  static HRESULT Create(ComPtr<IDispatch>* app) { return kt::com::CreateDispatch(remote_test::kProgId, app); }
  static HRESULT Call(IDispatch* object, DISPID id, WORD flags, Variant* result,
                      std::initializer_list<Variant> args = {}) {
    return kt::com::Invoke(object, id, flags, result, args);
  }
};

// Two values are the same kind with the same contents (arrays element by element).
bool Same(const VARIANT& a, const VARIANT& b) {
  if (a.vt != b.vt) return false;
  if (a.vt & VT_ARRAY) {
    LONG la, ua, lb, ub;
    SafeArrayGetLBound(a.parray, 1, &la);
    SafeArrayGetUBound(a.parray, 1, &ua);
    SafeArrayGetLBound(b.parray, 1, &lb);
    SafeArrayGetUBound(b.parray, 1, &ub);
    if (la != lb || ua != ub) return false;
    for (LONG i = la; i <= ua; ++i) {
      Variant x, y;
      if ((a.vt & VT_TYPEMASK) == VT_VARIANT) {
        SafeArrayGetElement(a.parray, &i, &x);
        SafeArrayGetElement(b.parray, &i, &y);
      } else {
        x.vt = y.vt = static_cast<VARTYPE>(a.vt & VT_TYPEMASK);
        SafeArrayGetElement(a.parray, &i, &x.lVal);
        SafeArrayGetElement(b.parray, &i, &y.lVal);
      }
      if (!Same(x, y)) return false;
    }
    return true;
  }
  switch (a.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return true;
    case VT_BSTR:
      return SysStringLen(a.bstrVal) == SysStringLen(b.bstrVal) &&
             std::memcmp(a.bstrVal, b.bstrVal, SysStringLen(a.bstrVal) * sizeof(OLECHAR)) == 0;
    case VT_R8:
    case VT_DATE:
      return a.dblVal == b.dblVal;
    case VT_I2:
    case VT_BOOL:
      return a.iVal == b.iVal;
    default:
      return a.lVal == b.lVal;
  }
}

Variant ArrayOf(VARTYPE kind, LONG lower, std::initializer_list<Variant> items) {
  SAFEARRAY* array = SafeArrayCreateVector(kind, lower, static_cast<ULONG>(items.size()));
  LONG i = lower;
  for (const Variant& item : items) {
    Variant element(item);
    if (kind != VT_VARIANT) element.ChangeType(kind);
    SafeArrayPutElement(array, &i, kind == VT_VARIANT ? static_cast<void*>(&element) : &element.lVal);
    ++i;
  }
  return Variant::Array(array);
}

TEST_F(RemoteTest, ValuesOfEveryKindTravelThereAndBack) {
  InTestHost host;
  ASSERT_EQ(S_OK, host.Start());
  ComPtr<IDispatch> app;
  ASSERT_EQ(S_OK, Create(&app));
  Variant real;
  real.vt = VT_R8;
  real.dblVal = -1234.5e-7;
  Variant stored(std::u16string_view(u"Gr\u00fc\u00dfe\0tail", 10));  // embedded null and non-ASCII kept
  const Variant values[] = {
      Variant(),
      [] {
        Variant v;
        v.vt = VT_NULL;
        return v;
      }(),
      Variant(static_cast<SHORT>(-7)),
      Variant(-123456),
      real,
      Variant(true),
      Variant(false),
      stored,
      Variant(""),
      Variant::Date(45000.75),
      Variant::Missing(),
      Variant::Error(E_FAIL),
      ArrayOf(VT_I4, 0, {Variant(1), Variant(-2), Variant(3)}),
      ArrayOf(VT_VARIANT, 1,
              {Variant(1), Variant("two"), Variant::Date(2.5), ArrayOf(VT_I4, 0, {Variant(9)})}),
      ArrayOf(VT_VARIANT, 0, {}),
  };
  for (const Variant& value : values) {
    SCOPED_TRACE(value.vt);
    Variant back;
    EXPECT_EQ(S_OK, Call(app.Get(), remote_test::kEcho, DISPATCH_METHOD, &back, {value}));
    EXPECT_TRUE(Same(value, back));
  }
  // A reference travels as the value it refers to.
  Variant target(42);
  Variant back;
  EXPECT_EQ(S_OK, Call(app.Get(), remote_test::kEcho, DISPATCH_METHOD, &back, {Variant::ByRef(&target)}));
  EXPECT_EQ(VT_I4, back.vt);
  EXPECT_EQ(42, back.lVal);
  // A value too large for one message fails its own call, not the connection.
  Variant huge(std::u16string(9 * 1024 * 1024, u'x'));
  EXPECT_EQ(RPC_E_INVALID_DATAPACKET, Call(app.Get(), remote_test::kEcho, DISPATCH_METHOD, &back, {huge}));
  EXPECT_EQ(S_OK, Call(app.Get(), remote_test::kEcho, DISPATCH_METHOD, &back, {Variant(1)}));
}

TEST_F(RemoteTest, NamesPutsErrorsAndExceptionsComeBackAsTheHostGaveThem) {
  InTestHost host;
  ASSERT_EQ(S_OK, host.Start());
  ComPtr<IDispatch> app;
  ASSERT_EQ(S_OK, Create(&app));
  DISPID id = 0;
  EXPECT_EQ(S_OK, kt::com::GetDispId(app.Get(), "nAmE", &id));
  EXPECT_EQ(remote_test::kName, id);
  EXPECT_EQ(DISP_E_UNKNOWNNAME, kt::com::GetDispId(app.Get(), "Nothing", &id));
  EXPECT_EQ(DISPID_UNKNOWN, id);

  EXPECT_EQ(S_OK, kt::com::InvokeByName(app.Get(), "Name", DISPATCH_PROPERTYPUT, nullptr, {Variant("Ada")}));
  Variant name;
  EXPECT_EQ(S_OK, kt::com::InvokeByName(app.Get(), "Name", DISPATCH_PROPERTYGET, &name));
  EXPECT_EQ("Ada", name.ToAnsi());

  EXCEPINFO info{};
  Variant ignored;
  EXPECT_EQ(DISP_E_EXCEPTION,
            kt::com::Invoke(app.Get(), remote_test::kFail, DISPATCH_METHOD, &ignored, {}, &info));
  ASSERT_NE(nullptr, info.bstrDescription);
  EXPECT_EQ(u"the store is locked", std::u16string_view(info.bstrDescription));
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrHelpFile);

  UINT argErr = 99;
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Call(app.Get(), 4711, DISPATCH_METHOD, &ignored));
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, Call(app.Get(), remote_test::kEcho, DISPATCH_METHOD, &ignored, {1, 2}));
  // A put without its named value, as the host's table answers it.
  VARIANT arg;
  VariantInit(&arg);
  DISPPARAMS bare{&arg, nullptr, 1, 0};
  EXPECT_EQ(DISP_E_PARAMNOTFOUND, app->Invoke(remote_test::kName, IID_NULL, 0, DISPATCH_PROPERTYPUT, &bare,
                                              nullptr, nullptr, &argErr));
  // No result wanted: none comes, and the call still runs.
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(S_OK, app->Invoke(remote_test::kName, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, nullptr, nullptr,
                              nullptr));
}

TEST_F(RemoteTest, ObjectsTravelAsReferencesAndComeHomeAsThemselves) {
  InTestHost host;
  ASSERT_EQ(S_OK, host.Start());
  ComPtr<IDispatch> app;
  ASSERT_EQ(S_OK, Create(&app));
  Variant first, second;
  ASSERT_EQ(S_OK, Call(app.Get(), remote_test::kChild, DISPATCH_PROPERTYGET, &first));
  ASSERT_EQ(S_OK, Call(app.Get(), remote_test::kChild, DISPATCH_PROPERTYGET, &second));
  ASSERT_EQ(VT_DISPATCH, first.vt);
  // One host object, one proxy: identity holds.
  ComPtr<IUnknown> a, b;
  first.pdispVal->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(a.GetAddressOf()));
  second.pdispVal->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(b.GetAddressOf()));
  EXPECT_EQ(a.Get(), b.Get());
  a.Reset();
  b.Reset();

  // Handed back, a proxy is the host's own object again.
  Variant yes, no;
  EXPECT_EQ(S_OK, Call(app.Get(), remote_test::kIsChild, DISPATCH_METHOD, &yes, {first}));
  EXPECT_TRUE(yes.ToBool());
  EXPECT_EQ(S_OK, Call(app.Get(), remote_test::kIsChild, DISPATCH_METHOD, &no, {Variant(app.Get())}));
  EXPECT_FALSE(no.ToBool());
  // An array carries references too.
  Variant echoed;
  EXPECT_EQ(S_OK, Call(app.Get(), remote_test::kEcho, DISPATCH_METHOD, &echoed,
                       {ArrayOf(VT_VARIANT, 0, {first, Variant(7)})}));
  LONG zero = 0;
  Variant element;
  ASSERT_EQ(S_OK, SafeArrayGetElement(echoed.parray, &zero, &element));
  EXPECT_EQ(first.pdispVal, element.pdispVal);
  // An object of this process cannot go to the host.
  {
    ComPtr<remote_test::Echo> local = kt::com::Make<remote_test::Echo>(false);
    Variant refused;
    EXPECT_EQ(DISP_E_TYPEMISMATCH, Call(app.Get(), remote_test::kIsChild, DISPATCH_METHOD, &refused,
                                        {Variant(static_cast<IDispatch*>(local.Get()))}));
  }
  // The child's own members.
  ComPtr<IDispatch> child = first.ToDispatch();
  EXPECT_EQ(S_OK, kt::com::Invoke(child.Get(), remote_test::kName, DISPATCH_PROPERTYPUT, nullptr,
                                  {Variant("kid")}));
  Variant name;
  EXPECT_EQ(S_OK, Call(child.Get(), remote_test::kName, DISPATCH_PROPERTYGET, &name));
  EXPECT_EQ("kid", name.ToAnsi());

  // The host frees its objects when the client lets go of them.
  EXPECT_EQ(2, Live().Get());
  EXPECT_EQ(1, host.Get()->ClientCount());
  app.Reset();
  first.Clear();
  second.Clear();
  element.Clear();
  echoed.Clear();
  child.Reset();
  EXPECT_TRUE(Live().WaitFor(0));
}

TEST_F(RemoteTest, OneHostServesAClassAndSocketsOfDeadHostsAreReclaimed) {
  ComPtr<IDispatch> app;
  EXPECT_EQ(CO_E_SERVER_EXEC_FAILURE, Create(&app));
  // A socket left behind by a host that died.
  std::filesystem::path socket_path =
      kt::roots::RuntimeDir() / "com" / (kt::com::FormatGuid(remote_test::kClsid) + ".sock");
  std::filesystem::create_directory(socket_path.parent_path());
  std::filesystem::permissions(socket_path.parent_path(), std::filesystem::perms::owner_all);
  {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_path.c_str());
    ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
    close(fd);
  }
  EXPECT_EQ(CO_E_SERVER_EXEC_FAILURE, Create(&app));
  InTestHost host;
  ASSERT_EQ(S_OK, host.Start());
  InTestHost second;
  EXPECT_EQ(CO_E_OBJISREG, second.Start());
  ASSERT_EQ(S_OK, Create(&app));

  // The host stops: the client's calls fail, and keep failing.
  host.Stop();
  Variant result;
  EXPECT_EQ(RPC_E_DISCONNECTED, Call(app.Get(), remote_test::kLive, DISPATCH_PROPERTYGET, &result));
  EXPECT_EQ(RPC_E_DISCONNECTED, Call(app.Get(), remote_test::kLive, DISPATCH_PROPERTYGET, &result));
  EXPECT_EQ(CO_E_SERVER_EXEC_FAILURE, Create(&app));
  EXPECT_EQ(0, Live().Get());
  // The class is free for the next host.
  EXPECT_EQ(S_OK, second.Start());
  EXPECT_EQ(S_OK, Create(&app));
}

TEST_F(RemoteTest, CallsFromManyThreadsShareOneConnectionAndTakeTurns) {
  InTestHost host;
  ASSERT_EQ(S_OK, host.Start());
  ComPtr<IDispatch> app;
  ASSERT_EQ(S_OK, Create(&app));
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      CoInitialize(nullptr);
      for (int i = 0; i < 50; ++i) {
        Variant back;
        if (Call(app.Get(), remote_test::kEcho, DISPATCH_METHOD, &back, {Variant(t * 1000 + i)}) == S_OK &&
            back.ToLong() == t * 1000 + i) {
          ++good;
        }
      }
      // A creation on another thread shares the connection: its object can go
      // to the first one's host as an argument.
      ComPtr<IDispatch> more;
      Variant no;
      if (Create(&more) == S_OK &&
          Call(app.Get(), remote_test::kIsChild, DISPATCH_METHOD, &no, {Variant(more.Get())}) == S_OK) {
        ++good;
      }
      CoUninitialize();
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(4 * 51, good.load());
}

TEST_F(RemoteTest, MalformedMessagesEndOnlyTheirConnection) {
  InTestHost host;
  ASSERT_EQ(S_OK, host.Start());
  std::filesystem::path socket_path = run() / "com" / (kt::com::FormatGuid(remote_test::kClsid) + ".sock");
  const std::vector<std::vector<std::uint8_t>> frames = {
      {0xFF, 0xFF, 0xFF, 0x7F},                                // longer than any message may be
      {0x05, 0x00, 0x00, 0x00, 0x03, 0x01, 0x00, 0x00, 0x00},  // a torn Invoke
      {0x01, 0x00, 0x00, 0x00, 0x09},                          // an unknown kind
      // Invoke claiming a billion arguments: kind, seq, object, dispid, flags, wants result, count
      {0x18, 0, 0, 0, 3, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0xFF, 0xFF, 0xFF, 0x3F},
  };
  for (const auto& frame : frames) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_path.c_str());
    ASSERT_EQ(0, connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(static_cast<ssize_t>(frame.size()), send(fd, frame.data(), frame.size(), MSG_NOSIGNAL));
    // The host says hello, then closes the connection.
    char buffer[256];
    ssize_t n;
    std::size_t total = 0;
    while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) total += static_cast<std::size_t>(n);
    EXPECT_EQ(0, n);
    EXPECT_EQ(4u + 15u, total);
    close(fd);
  }
  ComPtr<IDispatch> app;
  EXPECT_EQ(S_OK, Create(&app));
}

TEST_F(RemoteTest, ProcessesOfOtherUsersAreRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can connect as another user";
  InTestHost host;
  ASSERT_EQ(S_OK, host.Start());
  // Open the way to the socket, so that only the host's own check stands.
  const std::filesystem::path socket_path =
      kt::roots::RuntimeDir() / "com" / (kt::com::FormatGuid(remote_test::kClsid) + ".sock");
  for (const std::filesystem::path& p : {root_, run(), run() / "com"}) ASSERT_EQ(0, chmod(p.c_str(), 0711));
  ASSERT_EQ(0, chmod(socket_path.c_str(), 0777));
  const pid_t child = fork();
  if (child == 0) {
    // Another user connects: the host closes the connection without a word.
    if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
        setresuid(65534, 65534, 65534) != 0) {
      _exit(3);
    }
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(2);
    char c;
    _exit(recv(fd, &c, 1, 0) == 0 ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  for (const std::filesystem::path& p : {root_, run(), run() / "com"}) chmod(p.c_str(), 0700);
  ComPtr<IDispatch> app;
  EXPECT_EQ(S_OK, Create(&app));  // this user is still served
}

TEST_F(RemoteTest, TheHostFreesWhatADeadClientProcessHeld) {
  InTestHost host;
  ASSERT_EQ(S_OK, host.Start());
  HostProgram client("hold");
  ASSERT_EQ("holding", client.ReadLine());
  EXPECT_EQ(2, Live().Get());
  EXPECT_EQ(1, host.Get()->ClientCount());
  client.Signal(SIGKILL);
  EXPECT_TRUE(Live().WaitFor(0));
}

TEST_F(RemoteTest, AHostProcessServesAndItsDeathFailsEveryLaterCall) {
  HostProgram program("serve");
  ASSERT_EQ("ready", program.ReadLine());
  ComPtr<IDispatch> app;
  ASSERT_EQ(S_OK, Create(&app));
  Variant back, child, live, yes;
  EXPECT_EQ(S_OK, Call(app.Get(), remote_test::kEcho, DISPATCH_METHOD, &back, {Variant("over there")}));
  EXPECT_EQ("over there", back.ToAnsi());
  ASSERT_EQ(S_OK, Call(app.Get(), remote_test::kChild, DISPATCH_PROPERTYGET, &child));
  EXPECT_EQ(S_OK, Call(app.Get(), remote_test::kIsChild, DISPATCH_METHOD, &yes, {child}));
  EXPECT_TRUE(yes.ToBool());
  // Released here, freed there (the next answer comes after the release).
  ComPtr<IDispatch> second;
  ASSERT_EQ(S_OK, Create(&second));
  EXPECT_EQ(S_OK, Call(second.Get(), remote_test::kLive, DISPATCH_PROPERTYGET, &live));
  EXPECT_EQ(3, live.ToLong());
  app.Reset();
  EXPECT_EQ(S_OK, Call(second.Get(), remote_test::kLive, DISPATCH_PROPERTYGET, &live));
  EXPECT_EQ(2, live.ToLong());  // the child stays while the client holds it
  child.Clear();
  EXPECT_EQ(S_OK, Call(second.Get(), remote_test::kLive, DISPATCH_PROPERTYGET, &live));
  EXPECT_EQ(1, live.ToLong());

  program.Signal(SIGKILL);
  EXPECT_EQ(RPC_E_DISCONNECTED, Call(second.Get(), remote_test::kLive, DISPATCH_PROPERTYGET, &live));
  EXPECT_EQ(RPC_E_DISCONNECTED, Call(second.Get(), remote_test::kEcho, DISPATCH_METHOD, &live, {1}));
  DISPID id = 0;
  EXPECT_EQ(RPC_E_DISCONNECTED, kt::com::GetDispId(second.Get(), "Name", &id));
  EXPECT_EQ(CO_E_SERVER_EXEC_FAILURE, Create(&app));
}

// Creating a class again takes the connection its host already has, but
// never one to a host that has ended since, even before a call failed on it:
// the next host to serve the class is reached.
TEST_F(RemoteTest, CreatingAgainReachesTheHostThatServesTheClassNow) {
  ComPtr<IDispatch> first_app, again;
  Variant live;
  {
    HostProgram first("serve");
    ASSERT_EQ("ready", first.ReadLine());
    ASSERT_EQ(S_OK, Create(&first_app));
    ASSERT_EQ(S_OK, Create(&again));
    EXPECT_EQ(S_OK, Call(again.Get(), remote_test::kLive, DISPATCH_PROPERTYGET, &live));
    EXPECT_EQ(2, live.ToLong());
    first.Signal(SIGKILL);
  }
  HostProgram second("serve");
  ASSERT_EQ("ready", second.ReadLine());
  ComPtr<IDispatch> now;
  ASSERT_EQ(S_OK, Create(&now));
  EXPECT_EQ(S_OK, Call(now.Get(), remote_test::kLive, DISPATCH_PROPERTYGET, &live));
  EXPECT_EQ(1, live.ToLong());
  EXPECT_EQ(RPC_E_DISCONNECTED, Call(first_app.Get(), remote_test::kLive, DISPATCH_PROPERTYGET, &live));
}

// Below a runtime folder of 60 characters or more, up to the longest one
// there may be, a class's socket path no longer fits a socket's address: a
// host process serves the class and a client reaches it all the same.
TEST_F(RemoteTest, AHostServesBelowAnyRuntimeFolderThereMayBe) {
  for (const std::size_t length : {std::size_t{60}, kt::roots::kMaxRuntimeDirLength}) {
    SCOPED_TRACE(length);
    // <root>/<fill>/run
    const std::filesystem::path root = root_ / std::string(length - root_.native().size() - 5, 'r');
    setenv("TESSAROVAL_ROOT", root.c_str(), 1);
    ASSERT_EQ(length, kt::roots::RuntimeDir().native().size());
    ASSERT_EQ(S_OK, kt::com::RegisterLocalServer({remote_test::kClsid, "Echo test class",
                                                  remote_test::kProgId, "", KT_REMOTE_TEST_HOST_PATH}));
    HostProgram program("serve");
    ASSERT_EQ("ready", program.ReadLine());
    ComPtr<IDispatch> app;
    ASSERT_EQ(S_OK, Create(&app));
    Variant back;
    EXPECT_EQ(S_OK, Call(app.Get(), remote_test::kEcho, DISPATCH_METHOD, &back, {Variant("far below")}));
    EXPECT_EQ("far below", back.ToAnsi());
  }
  setenv("TESSAROVAL_ROOT", root_.c_str(), 1);
}

TEST_F(RemoteTest, AHostKilledMidCallFailsTheCall) {
  HostProgram program("serve");
  ASSERT_EQ("ready", program.ReadLine());
  ComPtr<IDispatch> app;
  ASSERT_EQ(S_OK, Create(&app));
  HRESULT hr = S_OK;
  std::thread caller([&] {
    CoInitialize(nullptr);
    Variant ignored;
    hr = Call(app.Get(), remote_test::kHang, DISPATCH_METHOD, &ignored);
    CoUninitialize();
  });
  EXPECT_EQ("hang", program.ReadLine());
  program.Signal(SIGKILL);
  caller.join();
  EXPECT_EQ(RPC_E_DISCONNECTED, hr);
}

TEST_F(RemoteTest, AStoppedHostFailsTheCallAfterTheTimeout) {
  kt::com::SetRemoteCallTimeout(std::chrono::milliseconds(300));
  HostProgram program("serve");
  ASSERT_EQ("ready", program.ReadLine());
  ComPtr<IDispatch> app;
  ASSERT_EQ(S_OK, Create(&app));
  program.Signal(SIGSTOP);
  Variant live;
  EXPECT_EQ(RPC_E_TIMEOUT, Call(app.Get(), remote_test::kLive, DISPATCH_PROPERTYGET, &live));
  // A late answer could be taken for the next one's: the connection is given up.
  EXPECT_EQ(RPC_E_DISCONNECTED, Call(app.Get(), remote_test::kLive, DISPATCH_PROPERTYGET, &live));
  EXPECT_EQ(CO_E_SERVER_EXEC_FAILURE, Create(&app));  // it accepts but never says hello
  // More creations than its queue of unaccepted connections holds: each one
  // still fails within the timeout (the host's death ends a hung one).
  std::thread killer;
  std::atomic<bool> done{false};
  killer = std::thread([&] {
    for (int i = 0; i < 100 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!done) program.Signal(SIGKILL);
  });
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < 24; ++i) {
    const auto one = std::chrono::steady_clock::now();
    EXPECT_EQ(CO_E_SERVER_EXEC_FAILURE, Create(&app)) << i;
    // Bounds far below a hung creation's, with room for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - one, std::chrono::seconds(5)) << i;
  }
  done = true;
  killer.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  program.Signal(SIGKILL);
}

// A host that stops answering does not hold a new creation for a whole call's
// timeout: its accepting thread would have said hello at once.
TEST_F(RemoteTest, CreatingAnObjectOfAStoppedHostFailsWithinSeconds) {
  HostProgram program("serve");
  ASSERT_EQ("ready", program.ReadLine());
  program.Signal(SIGSTOP);
  const auto started = std::chrono::steady_clock::now();
  ComPtr<IDispatch> app;
  EXPECT_EQ(CO_E_SERVER_EXEC_FAILURE, Create(&app));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  program.Signal(SIGKILL);
}

TEST_F(RemoteTest, HostProgramsAreRegisteredByAnInstaller) {
  const kt::com::LocalServerInfo info{kt::com::Guid("{5B7C0D22-1E3F-4A5B-8C6D-7E8F9A0B1C2D}"), "Sample host",
                                      "Sample.Application.1", "Sample.Application", "/opt/sample/host"};
  kt::registry::AllowMachineWrites(false);
  EXPECT_EQ(SELFREG_E_CLASS, kt::com::RegisterLocalServer(info));
  kt::registry::AllowMachineWrites(true);
  ASSERT_EQ(S_OK, kt::com::RegisterLocalServer(info));
  const std::string key = "CLSID\\" + kt::com::FormatGuid(info.clsid);
  EXPECT_TRUE(ClassesKeyExists(key + "\\LocalServer32"));
  EXPECT_FALSE(ClassesKeyExists(key + "\\InprocServer32"));
  for (const char16_t* progId : {u"Sample.Application.1", u"Sample.Application"}) {
    CLSID clsid{};
    EXPECT_EQ(S_OK, CLSIDFromProgID(progId, &clsid));
    EXPECT_EQ(info.clsid, clsid);
  }
  ASSERT_EQ(S_OK, kt::com::UnregisterLocalServer(info));
  EXPECT_FALSE(ClassesKeyExists(key));
  EXPECT_FALSE(ClassesKeyExists("Sample.Application"));
}

}  // namespace
