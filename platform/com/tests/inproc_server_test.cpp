// An in-process server library, end to end: registered with its own
// DllRegisterServer, found by ProgID, created, called through IDispatch,
// its event sunk, unloaded when unused, and unregistered. Failures injected
// into each kind of call reach the library's objects too.
#include <gtest/gtest.h>

#include <algorithm>

#include "com/classes.h"
#include "com/connection_point.h"
#include "com/dispatch_object.h"
#include "com/invoke.h"
#include "com_test.h"
#include "server/test_server.h"

namespace {

using kt::com::Call;
using kt::com::Failure;
using kt::com::Variant;

// Loaded compares this path by exact string against the runtime's list of loaded server libraries.
const std::string kServer = KT_TEST_SERVER_PATH;

bool Loaded() {
  auto libs = kt::com::LoadedServerLibraries();
  return std::find(libs.begin(), libs.end(), kServer) != libs.end();
}

// Records BeforeNavigate events and cancels those that name "blocked".
class NavigateSink : public kt::com::DispatchObject<IDispatch> {
 public:
  NavigateSink() {
    Members().Method("BeforeNavigate", testserver::kBeforeNavigate, 2, 2,
                     [this](const kt::com::DispArgs& args, VARIANT*) {
                       std::string url;
                       if (HRESULT hr = args.GetAnsi(0, &url); FAILED(hr)) return hr;
                       urls.push_back(url);
                       // A URL containing "blocked" is cancelled by setting argument 1, the
                       // by-reference flag. Other URLs are only recorded.
                       return url.find("blocked") != std::string::npos ? args.SetRef(1, Variant(true)) : S_OK;
                     });
  }
  std::vector<std::string> urls;

 protected:
  void* FindInterface(REFIID riid) override {
    // Lets the connection point's query for the server's event interface succeed.
    return riid == testserver::kEventsIid ? static_cast<IDispatch*>(this) : nullptr;
  }
};

class InprocServerTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    // Every test starts with the library registered; the first test's unregistration undoes this.
    ASSERT_EQ(S_OK, kt::com::RegisterServerLibrary(kServer));
  }
  void TearDown() override {
    // Frees the library while the thread is still initialised, before ComTest's TearDown
    // uninitialises it.
    CoFreeUnusedLibraries();
    ComTest::TearDown();
  }
  ComPtr<IDispatch> Create() {
    ComPtr<IDispatch> calc;
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void.
    // On failure a null pointer is returned.
    EXPECT_EQ(S_OK, calc.CreateInstance(u"KtTest.Calculator"));
    return calc;
  }
};

TEST_F(InprocServerTest, RegistersCreatesCallsAndUnregisters) {
  // The registration names the library by its full path.
  const std::string clsid = kt::com::FormatGuid(testserver::kClsid);
  EXPECT_TRUE(ClassesKeyExists("CLSID\\" + clsid + "\\InprocServer32"));
  EXPECT_TRUE(ClassesKeyExists("KtTest.Calculator.1\\CLSID"));
  // The version-independent ProgID points at the versioned one through CurVer.
  EXPECT_TRUE(ClassesKeyExists("KtTest.Calculator\\CurVer"));

  {
    ComPtr<IDispatch> calc = Create();
    ASSERT_TRUE(calc);
    EXPECT_TRUE(Loaded());
    Variant sum;
    ASSERT_EQ(S_OK, kt::com::Invoke(calc.Get(), testserver::kAdd, DISPATCH_METHOD, &sum,
                                    {Variant(2), Variant(40)}));
    EXPECT_EQ(42, sum.lVal);
    Variant greeting;
    ASSERT_EQ(S_OK,
              kt::com::InvokeByName(calc.Get(), "greet", DISPATCH_METHOD, &greeting, {Variant::Missing()}));
    EXPECT_EQ("Hello, nobody", greeting.ToAnsi());
    ASSERT_EQ(S_OK, kt::com::Invoke(calc.Get(), testserver::kName, DISPATCH_PROPERTYPUT, nullptr,
                                    {Variant("abacus")}));
    Variant name;
    ASSERT_EQ(S_OK, kt::com::Invoke(calc.Get(), testserver::kName, DISPATCH_PROPERTYGET, &name, {}));
    EXPECT_EQ("abacus", name.ToAnsi());

    // A by-reference VARIANT is replaced, and its old value comes back.
    Variant held(7);
    Variant old;
    ASSERT_EQ(S_OK, kt::com::Invoke(calc.Get(), testserver::kSwap, DISPATCH_METHOD, &old,
                                    {Variant::ByRef(static_cast<VARIANT*>(&held))}));
    // Swap returns the old 7 as its result and writes "swapped" into held through the reference.
    EXPECT_EQ(7, old.lVal);
    EXPECT_EQ("swapped", held.ToAnsi());

    SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, 2);
    for (LONG i = 0; i < 2; ++i) {
      BYTE b = static_cast<BYTE>(100 + i);
      SafeArrayPutElement(bytes, &i, &b);
    }
    ASSERT_EQ(S_OK, kt::com::Invoke(calc.Get(), testserver::kTotal, DISPATCH_METHOD, &sum,
                                    {Variant::Array(bytes)}));
    // 100 + 101 = 201.
    EXPECT_EQ(201, sum.lVal);

    // The library cannot go while its object lives.
    CoFreeUnusedLibraries();
    EXPECT_TRUE(Loaded());
  }
  // calc has been released, so the library has no live objects and is unloaded.
  CoFreeUnusedLibraries();
  EXPECT_FALSE(Loaded());

  ASSERT_EQ(S_OK, kt::com::UnregisterServerLibrary(kServer));
  EXPECT_FALSE(ClassesKeyExists("CLSID\\" + clsid));
  EXPECT_FALSE(ClassesKeyExists("KtTest.Calculator.1"));
  EXPECT_FALSE(ClassesKeyExists("KtTest.Calculator"));
  EXPECT_TRUE(ClassesKeyExists("CLSID"));  // the parent of every class stays
  ComPtr<IDispatch> gone;
  // The ProgID keys are gone, so the lookup fails before any class is sought.
  EXPECT_EQ(CO_E_CLASSSTRING, gone.CreateInstance(u"KtTest.Calculator"));
}

TEST_F(InprocServerTest, EventsReachAnAdvisedSinkUntilItUnadvises) {
  ComPtr<IDispatch> calc = Create();
  ComPtr<NavigateSink> sink = kt::com::Make<NavigateSink>();
  DWORD cookie = 0;
  ASSERT_EQ(S_OK, kt::com::Advise(calc.Get(), static_cast<IDispatch*>(sink.Get()), testserver::kEventsIid,
                                  &cookie));

  Variant cancelled;
  ASSERT_EQ(S_OK, kt::com::Invoke(calc.Get(), testserver::kNavigate, DISPATCH_METHOD, &cancelled,
                                  {Variant("http://blocked.example/")}));
  // The sink saw "blocked" and set the flag, and Navigate returns that flag as its result.
  EXPECT_TRUE(cancelled.ToBool());
  ASSERT_EQ(S_OK, kt::com::Invoke(calc.Get(), testserver::kNavigate, DISPATCH_METHOD, &cancelled,
                                  {Variant("http://fine.example/")}));
  EXPECT_FALSE(cancelled.ToBool());
  EXPECT_EQ((std::vector<std::string>{"http://blocked.example/", "http://fine.example/"}), sink->urls);

  ASSERT_EQ(S_OK, kt::com::Unadvise(calc.Get(), testserver::kEventsIid, cookie));
  // A cookie cannot be unadvised twice.
  EXPECT_EQ(CONNECT_E_NOCONNECTION, kt::com::Unadvise(calc.Get(), testserver::kEventsIid, cookie));
  ASSERT_EQ(S_OK, kt::com::Invoke(calc.Get(), testserver::kNavigate, DISPATCH_METHOD, &cancelled,
                                  {Variant("http://blocked.example/")}));
  // With no sink connected nothing cancels, and the sink's list stays at two.
  EXPECT_FALSE(cancelled.ToBool());
  EXPECT_EQ(2u, sink->urls.size());
}

TEST_F(InprocServerTest, ALibraryThatCannotServeFailsClearly) {
  const std::string key = "CLSID\\" + kt::com::FormatGuid(testserver::kClsid) + "\\InprocServer32";
  // root_ is the test's private root, so missing.so names a file that is not there.
  SetClassesText(key, root_.string() + "/missing.so");
  ComPtr<IDispatch> calc;
  // The loader's failure comes back as an HRESULT wrapping ERROR_MOD_NOT_FOUND, and its text is
  // kept for LastServerLoadError.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), calc.CreateInstance(testserver::kClsid));
  EXPECT_NE(std::string::npos, kt::com::LastServerLoadError().find("missing.so"));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND),
            kt::com::RegisterServerLibrary(root_.string() + "/missing.so"));
  // Windows-style separators in a registered path are understood.
  std::string windowsStyle = kServer;
  std::replace(windowsStyle.begin(), windowsStyle.end(), '/', '\\');
  SetClassesText(key, windowsStyle);
  EXPECT_EQ(S_OK, calc.CreateInstance(testserver::kClsid));
  // A successful load clears the kept error text.
  EXPECT_EQ("", kt::com::LastServerLoadError());
}

TEST_F(InprocServerTest, EachKindOfCallCanBeMadeToFail) {
  // Creation, for one class or any.
  kt::com::FailNext(Failure(Call::Create, E_ACCESSDENIED).Guid(testserver::kClsid));
  ComPtr<IDispatch> calc;
  EXPECT_EQ(E_ACCESSDENIED, calc.CreateInstance(u"KtTest.Calculator"));
  // calc stays null after the injected failure.
  EXPECT_FALSE(calc);
  calc = Create();

  // QueryInterface of the library's object, for one interface only.
  kt::com::FailNext(Failure(Call::QueryInterface, E_NOINTERFACE).Guid(IID_IConnectionPointContainer));
  ComPtr<IConnectionPointContainer> cpc;
  ComPtr<IUnknown> unknown;
  // The rule names only IConnectionPointContainer, so the IUnknown query passes untouched.
  EXPECT_EQ(S_OK, calc.As(&unknown));
  EXPECT_EQ(E_NOINTERFACE, calc.As(&cpc));
  EXPECT_EQ(S_OK, calc.As(&cpc));  // used up

  // Property get of one member, twice; other members are untouched.
  kt::com::FailNext(Failure(Call::PropertyGet, DISP_E_MEMBERNOTFOUND).Dispid(testserver::kName).Times(2));
  Variant v;
  EXPECT_EQ(S_OK,
            kt::com::Invoke(calc.Get(), testserver::kAdd, DISPATCH_METHOD, &v, {Variant(1), Variant(1)}));
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND,
            kt::com::Invoke(calc.Get(), testserver::kName, DISPATCH_PROPERTYGET, &v, {}));
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND,
            kt::com::Invoke(calc.Get(), testserver::kName, DISPATCH_PROPERTYGET, &v, {}));
  EXPECT_EQ(S_OK, kt::com::Invoke(calc.Get(), testserver::kName, DISPATCH_PROPERTYGET, &v, {}));

  // Property put and method calls, by their flags.
  kt::com::FailNext(Call::PropertyPut, E_ACCESSDENIED);
  // A get is not a put, so it does not consume the rule.
  EXPECT_EQ(S_OK, kt::com::Invoke(calc.Get(), testserver::kName, DISPATCH_PROPERTYGET, &v, {}));
  EXPECT_EQ(E_ACCESSDENIED,
            kt::com::Invoke(calc.Get(), testserver::kName, DISPATCH_PROPERTYPUT, nullptr, {Variant("x")}));
  kt::com::FailNext(Call::Method, E_FAIL);
  EXPECT_EQ(E_FAIL,
            kt::com::Invoke(calc.Get(), testserver::kAdd, DISPATCH_METHOD, &v, {Variant(1), Variant(1)}));

  // Every Invoke until cleared.
  kt::com::FailNext(Failure(Call::Invoke, RPC_E_DISCONNECTED).Times(Failure::kForever));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(RPC_E_DISCONNECTED, kt::com::Invoke(calc.Get(), testserver::kGreet, DISPATCH_METHOD, &v, {}));
  }
  kt::com::ClearFailures();
  EXPECT_EQ(S_OK, kt::com::Invoke(calc.Get(), testserver::kGreet, DISPATCH_METHOD, &v, {}));

  // Initialisation (as OleInitialize at start-up).
  kt::com::FailNext(Call::Initialize, E_OUTOFMEMORY);
  // The injected failure stops OleInitialize, and the thread stays as the fixture initialised it.
  // The next call therefore returns S_FALSE, and OleUninitialize balances only that call.
  EXPECT_EQ(E_OUTOFMEMORY, OleInitialize(nullptr));
  EXPECT_EQ(S_FALSE, OleInitialize(nullptr));
  OleUninitialize();
}

}  // namespace
