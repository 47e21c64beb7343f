// Reference counting, the QueryInterface rules and ComPtr.
#include <gtest/gtest.h>

#include <atomic>

#include "com/object.h"
#include "com_test.h"

namespace {

TEST(ComObject, CountsReferencesAndDiesOnce) {
  std::atomic<int> alive{0};
  ITestThing* raw = nullptr;
  {
    ComPtr<Thing> thing = kt::com::Make<Thing>(&alive);
    EXPECT_EQ(1, alive.load());
    EXPECT_EQ(1u, RefCount(thing.Get()));
    // A successful query adds its own reference, so the count goes from 1 to 2.
    ASSERT_EQ(S_OK, thing->QueryInterface(&raw));
    EXPECT_EQ(2u, RefCount(thing.Get()));
  }
  // Leaving the scope releases only the ComPtr's reference; the count falls to 1.
  EXPECT_EQ(1, alive.load());  // the queried reference keeps it
  EXPECT_EQ(7, raw->Value());
  // Release returns the count that remains, and reaching 0 destroys the object, which drops alive
  // to 0.
  EXPECT_EQ(0u, raw->Release());
  EXPECT_EQ(0, alive.load());
}

TEST(ComObject, KeepsTheQueryInterfaceRules) {
  ComPtr<Thing> thing = kt::com::Make<Thing>();
  ComPtr<IDispatch> dispatch;
  ComPtr<ITestThing> test;
  ComPtr<IUnknown> viaDispatch, viaTest;
  ASSERT_EQ(S_OK, thing.As(&dispatch));
  ASSERT_EQ(S_OK, thing.As(&test));
  // Identity: IUnknown from any interface is the same pointer.
  ASSERT_EQ(S_OK, dispatch.As(&viaDispatch));
  ASSERT_EQ(S_OK, test.As(&viaTest));
  EXPECT_EQ(viaDispatch.Get(), viaTest.Get());
  EXPECT_TRUE(kt::com::IsSameObject(dispatch.Get(), test.Get()));
  // Symmetric and transitive: each interface reaches the others.
  ComPtr<ITestThing> back;
  EXPECT_EQ(S_OK, dispatch.As(&back));
  EXPECT_EQ(test.Get(), back.Get());
  ComPtr<IDispatch> again;
  EXPECT_EQ(S_OK, back.As(&again));
  EXPECT_EQ(dispatch.Get(), again.Get());

  // What the object lacks: E_NOINTERFACE and a null pointer.
  void* nothing = reinterpret_cast<void*>(0x1);
  // nothing starts as a non-null value, so the next check shows that the failed query wrote null
  // into it.
  EXPECT_EQ(E_NOINTERFACE, thing->QueryInterface(IID_IClassFactory, &nothing));
  EXPECT_EQ(nullptr, nothing);
  // A null out pointer is refused with E_POINTER before any interface lookup.
  EXPECT_EQ(E_POINTER, thing->QueryInterface(IID_IUnknown, nullptr));
  // thing, dispatch, test, viaDispatch, viaTest, back and again; the failed queries added none.
  EXPECT_EQ(7u, RefCount(thing.Get()));
}

TEST(ComPtr, OwnsExactlyOneReference) {
  std::atomic<int> alive{0};
  ComPtr<Thing> a = kt::com::Make<Thing>(&alive);
  {
    ComPtr<Thing> copy = a;
    EXPECT_EQ(2u, RefCount(a.Get()));
    // A move hands the reference over without AddRef, so the count stays at 2 and copy is left
    // empty.
    ComPtr<Thing> moved = std::move(copy);
    EXPECT_FALSE(copy);
    EXPECT_EQ(2u, RefCount(a.Get()));
    ComPtr<IDispatch> base = moved;  // a derived pointer converts to its interface
    EXPECT_EQ(3u, RefCount(a.Get()));
  }
  // The copy, moved and base references are gone, so only a's reference remains.
  EXPECT_EQ(1u, RefCount(a.Get()));

  // Detach gives up the pointer without Release, so the object stays alive with its one reference
  // now held by the raw pointer.
  Thing* detached = a.Detach();
  EXPECT_FALSE(a);
  EXPECT_EQ(1, alive.load());
  ComPtr<Thing> attached;
  attached.Attach(detached);  // takes over the reference: no AddRef
  EXPECT_EQ(1u, RefCount(attached.Get()));

  ITestThing* out = nullptr;
  ComPtr<ITestThing> asThing;
  ASSERT_EQ(S_OK, attached.As(&asThing));
  ASSERT_EQ(S_OK, asThing.CopyTo(&out));
  // The three references are attached, asThing and out.
  EXPECT_EQ(3u, RefCount(out));
  out->Release();
  asThing = nullptr;
  // With out released and asThing cleared, Reset's release is the last one and returns 0.
  EXPECT_EQ(0u, attached.Reset());
  EXPECT_EQ(0, alive.load());

  ComPtr<ITestThing> empty;
  ComPtr<IDispatch> none;
  EXPECT_EQ(E_POINTER, empty.As(&none));
}

TEST(ClassFactory, MakesObjectsAndRefusesAggregation) {
  kt::com::ServerModule module;
  ComPtr<kt::com::ClassFactory> factory =
      kt::com::Make<kt::com::ClassFactory>(kt::com::CreatorOf<Thing>(), &module);
  ComPtr<ITestThing> made;
  // ReleaseAndGetVoidAddressOf empties made and passes its slot as void**, where CreateInstance
  // stores the new interface.
  ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_ITestThing, made.ReleaseAndGetVoidAddressOf()));
  EXPECT_EQ(7, made->Value());
  void* p = nullptr;
  EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, IID_IConnectionPoint, &p));
  // A non-null outer object asks for aggregation, which the factory refuses.
  EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(made.Get(), IID_IUnknown, &p));
  EXPECT_EQ(nullptr, p);

  EXPECT_EQ(S_OK, module.CanUnloadNow());
  // While a lock is held the module reports S_FALSE, and unlocking returns it to S_OK.
  factory->LockServer(TRUE);
  EXPECT_EQ(S_FALSE, module.CanUnloadNow());
  factory->LockServer(FALSE);
  EXPECT_EQ(S_OK, module.CanUnloadNow());
}

}  // namespace
