// Thread initialisation, ProgID lookup through the registry, classes of this
// process, out-of-process activators, and connection points.
#include <gtest/gtest.h>

#include <thread>

#include "com/classes.h"
#include "com/connection_point.h"
#include "com/dispatch_object.h"
#include "com/invoke.h"
#include "com/local_server.h"
#include "com_test.h"

namespace {

using kt::com::Variant;

// The two class ids differ in one digit. kOtherClsid is the one the registry tests point ProgIDs
// and a LocalServer32 key at.
constexpr CLSID kThingClsid = kt::com::Guid("{7A3F0C11-5E2D-4B8A-9F60-1C2D3E4F5A6B}");
constexpr CLSID kOtherClsid = kt::com::Guid("{7A3F0C12-5E2D-4B8A-9F60-1C2D3E4F5A6B}");

// Derives from KtTestRoot rather than ComTest because the test drives thread initialisation
// itself, and ComTest's SetUp would already have initialised the thread.
class ApartmentTest : public KtTestRoot {};

TEST_F(ApartmentTest, InitialisationIsCountedPerThread) {
  void* p = nullptr;
  EXPECT_EQ(CO_E_NOTINITIALIZED, CoCreateInstance(kThingClsid, nullptr, CLSCTX_ALL, IID_IUnknown, &p));
  EXPECT_EQ(S_OK, OleInitialize(nullptr));
  // After OleInitialize the thread is already single-threaded, so a second call with the same
  // model succeeds with S_FALSE and adds to the count. The multithreaded request just after is
  // refused and does not count.
  EXPECT_EQ(S_FALSE, CoInitialize(nullptr));
  EXPECT_EQ(RPC_E_CHANGED_MODE, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  std::thread other([] {
    // Another thread starts uninitialised and may choose the other model.
    void* q = nullptr;
    EXPECT_EQ(CO_E_NOTINITIALIZED, CoCreateInstance(kThingClsid, nullptr, CLSCTX_ALL, IID_IUnknown, &q));
    EXPECT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    CoUninitialize();
  });
  other.join();
  // This balances the S_FALSE CoInitialize. OleInitialize still holds the thread, so creation now
  // fails only because the class is unknown.
  CoUninitialize();
  EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(kThingClsid, nullptr, CLSCTX_ALL, IID_IUnknown, &p));
  // The count reaches zero here, so the thread is uninitialised again.
  OleUninitialize();
  EXPECT_EQ(CO_E_NOTINITIALIZED, CoCreateInstance(kThingClsid, nullptr, CLSCTX_ALL, IID_IUnknown, &p));
  // The reserved argument must be null; a non-null value is rejected without initialising
  // anything.
  EXPECT_EQ(E_INVALIDARG, CoInitialize(reinterpret_cast<void*>(1)));
  OleUninitialize();  // unbalanced: ignored
}

class ActivationTest : public ComTest {};

TEST_F(ActivationTest, ProgIdsAreLookedUpInTheRegistryWithoutRegardToCase) {
  SetClassesText("Outlook.Application\\CLSID", "{0006F03A-0000-0000-C000-000000000046}");
  // The ProgID was registered with one capitalisation and is found under another.
  for (const char16_t* name : {u"Outlook.Application", u"OUTLOOK.application"}) {
    CLSID clsid{};
    EXPECT_EQ(S_OK, CLSIDFromProgID(name, &clsid));
    EXPECT_EQ(kt::com::Guid("{0006F03A-0000-0000-C000-000000000046}"), clsid);
  }
  CLSID clsid{};
  // A ProgID with no key in HKEY_CLASSES_ROOT fails as a bad class string, not as an unregistered
  // class.
  EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromProgID(u"ACTOLE.APPOBJECT", &clsid));
  // A ProgID names one key, never a path below another.
  SetClassesText("Outlook.Application\\Sub\\CLSID", "{0006F03A-0000-0000-C000-000000000046}");
  EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromProgID(u"Outlook.Application\\Sub", &clsid));
  // The empty name fails the same way, and so does a CLSID value that does not parse as a GUID.
  EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromProgID(u"", &clsid));
  SetClassesText("Broken.Class\\CLSID", "not a guid");
  EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromProgID(u"Broken.Class", &clsid));

  // A ProgID beyond ASCII is looked up in the page its registration was
  // written in (UTF-8), whether or not Windows-1252 has its letters.
  SetClassesText("Soci\xC3\xA9t\xC3\xA9.Thing\\CLSID", "{0006F03A-0000-0000-C000-000000000046}");
  SetClassesText("Kt.\xE4\xB8\xAD\\CLSID", "{0006F03A-0000-0000-C000-000000000046}");
  for (const char16_t* name : {u"Soci\u00e9t\u00e9.Thing", u"Kt.\u4e2d"}) {
    clsid = {};
    EXPECT_EQ(S_OK, CLSIDFromProgID(name, &clsid));
    EXPECT_EQ(kt::com::Guid("{0006F03A-0000-0000-C000-000000000046}"), clsid);
  }
  // A lone high surrogate has no UTF-8 form, so the name cannot become a key and fails as a bad
  // class string.
  const char16_t lone[] = {u'K', u't', u'.', 0xD800, 0};
  EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromProgID(lone, &clsid));

  // Registered but with no server: nothing to create.
  ComPtr<IDispatch> app;
  // The ProgID resolves to a CLSID, but no server is listed under that CLSID, so creation reports
  // an unregistered class. An unknown ProgID fails earlier, at the lookup.
  EXPECT_EQ(REGDB_E_CLASSNOTREG, app.CreateInstance(u"Outlook.Application"));
  EXPECT_EQ(CO_E_CLASSSTRING, app.CreateInstance(u"SkinCrafter.SCSkin"));
}

TEST_F(ActivationTest, ClassesOfThisProcessAreCreatedByProgId) {
  // Counts live Thing objects. It must be back to zero once every pointer in the inner scope is
  // gone.
  std::atomic<int> alive{0};
  {
    kt::com::ClassRegistration reg =
        kt::com::RegisterProcessClass({kThingClsid, "Kt.Thing", kt::com::CreatorOf<Thing>(&alive, 1)});
    ComPtr<ITestThing> thing;
    // The lower-case name finds the "Kt.Thing" registration, so process classes also match ProgIDs
    // without regard to case.
    ASSERT_EQ(S_OK, thing.CreateInstance(u"kt.thing"));
    EXPECT_EQ(1, thing->Value());

    // A later registration hides the earlier one until it goes.
    {
      kt::com::ClassRegistration newer =
          kt::com::RegisterProcessClass({kThingClsid, "", kt::com::CreatorOf<Thing>(&alive, 2)});
      ComPtr<ITestThing> second;
      ASSERT_EQ(S_OK, second.CreateInstance(kThingClsid));
      EXPECT_EQ(2, second->Value());
    }
    ComPtr<ITestThing> third;
    ASSERT_EQ(S_OK, third.CreateInstance(kThingClsid));
    EXPECT_EQ(1, third->Value());

    // The registry's answer for a ProgID comes first.
    SetClassesText("Kt.Thing\\CLSID", kt::com::FormatGuid(kOtherClsid));
    CLSID clsid{};
    ASSERT_EQ(S_OK, CLSIDFromProgID(u"Kt.Thing", &clsid));
    EXPECT_EQ(kOtherClsid, clsid);

    ComPtr<IClassFactory> factory;
    // CoGetClassObject with CLSCTX_INPROC_SERVER returns the factory of a process class.
    ASSERT_EQ(S_OK, CoGetClassObject(kThingClsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                     factory.ReleaseAndGetVoidAddressOf()));
    void* p = nullptr;
    // Passing an outer unknown asks for aggregation, which the factory refuses.
    EXPECT_EQ(CLASS_E_NOAGGREGATION,
              CoCreateInstance(kThingClsid, thing.Get(), CLSCTX_ALL, IID_IUnknown, &p));
    // Asking for an interface the object lacks fails creation and leaves the out pointer null.
    EXPECT_EQ(E_NOINTERFACE, CoCreateInstance(kThingClsid, nullptr, CLSCTX_ALL, IID_IConnectionPoint, &p));
    EXPECT_EQ(nullptr, p);
  }
  EXPECT_EQ(0, alive.load());
  ComPtr<ITestThing> gone;
  // With the registration gone, the CLSID has no process class and no server in the registry.
  EXPECT_EQ(REGDB_E_CLASSNOTREG, gone.CreateInstance(kThingClsid));
}

// An activator that serves Thing objects, as a host's proxy factory would.
class FakeHostActivator : public kt::com::LocalServerActivator {
 public:
  // Records the LocalServer32 path it was asked for. It then hands out a factory for Things of
  // value 42, whatever CLSID was requested.
  HRESULT GetClassObject(REFCLSID, const std::string& server, REFIID riid, void** ppv) override {
    servers.push_back(server);
    auto factory = kt::com::Make<kt::com::ClassFactory>(kt::com::CreatorOf<Thing>(nullptr, 42));
    return factory->QueryInterface(riid, ppv);
  }
  std::vector<std::string> servers;
};

TEST_F(ActivationTest, OutOfProcessClassesGoThroughTheirActivator) {
  SetClassesText("ACTOLE.APPOBJECT\\CLSID", kt::com::FormatGuid(kOtherClsid));
  const std::string key = "CLSID\\" + kt::com::FormatGuid(kOtherClsid) + "\\LocalServer32";
  SetClassesText(key, "/opt/act/act");

  ComPtr<ITestThing> thing;
  // The LocalServer32 entry exists but no activator is set for the class, so launching fails with
  // a server execution error.
  EXPECT_EQ(CO_E_SERVER_EXEC_FAILURE, thing.CreateInstance(u"ACTOLE.APPOBJECT"));

  auto activator = std::make_shared<FakeHostActivator>();
  kt::com::SetLocalServerActivator(kOtherClsid, activator);
  // CLSCTX_SERVER includes the local-server context, so creation goes through the activator, which
  // receives the path read from the registry.
  ASSERT_EQ(S_OK, thing.CreateInstance(u"ACTOLE.APPOBJECT", CLSCTX_SERVER));
  EXPECT_EQ(42, thing->Value());
  EXPECT_EQ(std::vector<std::string>{"/opt/act/act"}, activator->servers);
  // In-process only: the local server is not asked.
  EXPECT_EQ(REGDB_E_CLASSNOTREG, thing.CreateInstance(kOtherClsid, CLSCTX_INPROC_SERVER));

  // An activator for a class the registry does not list is never asked.
  kt::com::SetLocalServerActivator(kThingClsid, activator);
  // kThingClsid has no registry entry, so creation fails as unregistered and servers still holds
  // one entry.
  EXPECT_EQ(REGDB_E_CLASSNOTREG, thing.CreateInstance(kThingClsid));
  EXPECT_EQ(1u, activator->servers.size());

  // Passing nullptr removes an activator, which returns the class to the execution failure seen
  // before any activator was set.
  kt::com::SetLocalServerActivator(kOtherClsid, nullptr);
  kt::com::SetLocalServerActivator(kThingClsid, nullptr);
  EXPECT_EQ(CO_E_SERVER_EXEC_FAILURE, thing.CreateInstance(kOtherClsid));
}

// A source with one outgoing dispinterface, and a sink that records events.
constexpr IID kEvents = kt::com::Guid("{7A3F0C13-5E2D-4B8A-9F60-1C2D3E4F5A6B}");

class Source : public kt::com::DispatchObject<IDispatch, IConnectionPointContainer> {
 public:
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** e) override {
    *e = nullptr;
    return E_NOTIMPL;
  }
  // Searches the listed connection points for one whose interface is riid.
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** cp) override {
    return kt::com::FindConnectionPointIn(riid, cp, {&events});
  }
  // The point is built on *this, the container it belongs to.
  kt::com::ConnectionPoint events{*this, kEvents};
};

class Sink : public kt::com::DispatchObject<IDispatch> {
 public:
  explicit Sink(bool cancel) {
    // Dispid 250 takes exactly two arguments: the URL, and a by-reference cancel flag that only a
    // cancelling sink sets.
    Members().Method("BeforeNavigate", 250, 2, 2, [this, cancel](const kt::com::DispArgs& args, VARIANT*) {
      std::string url;
      if (HRESULT hr = args.GetAnsi(0, &url); FAILED(hr)) return hr;
      urls.push_back(url);
      return cancel ? args.SetRef(1, Variant(true)) : S_OK;
    });
    // Because unknown ids are accepted, firing an event the sink has no member for still succeeds.
    Members().AcceptUnknown(true);
  }
  std::vector<std::string> urls;

 protected:
  // Answering kEvents with the IDispatch lets the connection point's query for the outgoing
  // interface succeed. Thing gives no such answer, so it is refused below.
  void* FindInterface(REFIID riid) override {
    return riid == kEvents ? static_cast<IDispatch*>(this) : nullptr;
  }
};

TEST_F(ActivationTest, ConnectionPointsAdviseFireAndUnadvise) {
  ComPtr<Source> source = kt::com::Make<Source>();
  ComPtr<Sink> watcher = kt::com::Make<Sink>(false), canceller = kt::com::Make<Sink>(true);
  DWORD first = 0, second = 0;
  // Advise finds the container's point for kEvents and returns a cookie for the sink.
  ASSERT_EQ(S_OK, kt::com::Advise(static_cast<IDispatch*>(source.Get()),
                                  static_cast<IDispatch*>(watcher.Get()), kEvents, &first));
  ASSERT_EQ(S_OK, kt::com::Advise(static_cast<IDispatch*>(source.Get()),
                                  static_cast<IDispatch*>(canceller.Get()), kEvents, &second));
  // Cookies are non-zero and distinct, so either sink can be removed on its own.
  EXPECT_NE(0u, first);
  EXPECT_NE(first, second);
  EXPECT_EQ(2u, source->events.SinkCount());

  VARIANT_BOOL cancel = VARIANT_FALSE;
  // Fire takes its arguments in natural order and calls each sink in turn. The canceller writes
  // VARIANT_TRUE into cancel through the by-reference flag.
  source->events.Fire(250, {Variant("qvc://2125551234/"), Variant::ByRef(&cancel)});
  source->events.Fire(104, {});  // an event no sink handles
  EXPECT_EQ(VARIANT_TRUE, cancel);
  EXPECT_EQ(std::vector<std::string>{"qvc://2125551234/"}, watcher->urls);
  EXPECT_EQ(std::vector<std::string>{"qvc://2125551234/"}, canceller->urls);

  ComPtr<IConnectionPoint> point;
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(S_OK, source.As(&container));
  ASSERT_EQ(S_OK, container->FindConnectionPoint(kEvents, point.ReleaseAndGetAddressOf()));
  // A container with no point for the IID answers CONNECT_E_NOCONNECTION.
  EXPECT_EQ(CONNECT_E_NOCONNECTION,
            container->FindConnectionPoint(kThingClsid, point.ReleaseAndGetAddressOf()));
  ASSERT_EQ(S_OK, container->FindConnectionPoint(kEvents, point.ReleaseAndGetAddressOf()));
  IID iid{};
  point->GetConnectionInterface(&iid);
  EXPECT_EQ(kEvents, iid);

  EXPECT_EQ(S_OK, point->Unadvise(second));
  // A cookie that was already removed, or never issued, is rejected the same way.
  EXPECT_EQ(CONNECT_E_NOCONNECTION, point->Unadvise(second));
  EXPECT_EQ(CONNECT_E_NOCONNECTION, point->Unadvise(12345));
  cancel = VARIANT_FALSE;
  // Only the watcher hears this event. The flag stays false, the canceller's list keeps one URL,
  // and the watcher's grows to two.
  source->events.Fire(250, {Variant("http://example.com/"), Variant::ByRef(&cancel)});
  EXPECT_EQ(VARIANT_FALSE, cancel);
  EXPECT_EQ(1u, canceller->urls.size());
  EXPECT_EQ(2u, watcher->urls.size());

  // A sink without the outgoing interface cannot connect.
  ComPtr<Thing> stranger = kt::com::Make<Thing>();
  DWORD cookie = 77;
  // The refusal also resets the cookie to 0, replacing the 77 stored there first.
  EXPECT_EQ(CONNECT_E_CANNOTCONNECT, point->Advise(static_cast<ITestThing*>(stranger.Get()), &cookie));
  EXPECT_EQ(0u, cookie);

  // The connection point shares its container's life: holding it holds the source.
  EXPECT_EQ(S_OK, kt::com::Unadvise(static_cast<IDispatch*>(source.Get()), kEvents, first));
  EXPECT_EQ(0u, source->events.SinkCount());
}

}  // namespace
