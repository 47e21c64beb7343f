// Checks the exports of an in-process server library as a loader uses them:
// DllCanUnloadNow answers S_OK only while no lock and no object is live, and
// DllGetClassObject refuses a null out pointer and every class but its own,
// whose factory makes an object answering `iid`.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "com/classes.h"
#include "win32/com.h"

namespace kt_test {

inline void ExpectServerExports(const std::string& path, REFCLSID clsid, REFCLSID other_clsid, REFIID iid) {
  void* library = dlopen(path.c_str(), RTLD_NOW);
  ASSERT_NE(nullptr, library) << dlerror();
  using GetClassObject = HRESULT (*)(REFCLSID, REFIID, LPVOID*);
  using CanUnloadNow = HRESULT (*)();
  auto get_class_object = reinterpret_cast<GetClassObject>(dlsym(library, "DllGetClassObject"));
  auto can_unload_now = reinterpret_cast<CanUnloadNow>(dlsym(library, "DllCanUnloadNow"));
  ASSERT_TRUE(get_class_object && can_unload_now);
  EXPECT_EQ(S_OK, can_unload_now());
  EXPECT_EQ(E_POINTER, get_class_object(clsid, IID_IClassFactory, nullptr));
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, get_class_object(other_clsid, IID_IClassFactory, &other));
  EXPECT_EQ(nullptr, other);
  {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK,
              get_class_object(clsid, IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf())));
    EXPECT_EQ(S_OK, factory->LockServer(TRUE));
    EXPECT_EQ(S_FALSE, can_unload_now());
    EXPECT_EQ(S_OK, factory->LockServer(FALSE));
    ComPtr<IUnknown> object;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, iid, reinterpret_cast<void**>(object.GetAddressOf())));
    factory.Reset();
    EXPECT_EQ(S_FALSE, can_unload_now());
  }
  EXPECT_EQ(S_OK, can_unload_now());
  dlclose(library);
}

}  // namespace kt_test
