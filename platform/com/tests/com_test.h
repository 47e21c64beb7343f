// The fixture of the runtime's tests: a private TESSAROVAL_ROOT (so class
// registrations never leak), an initialised thread, the right to write
// HKEY_CLASSES_ROOT, and no failure rule left behind.
#pragma once

#include <gtest/gtest.h>

#include <atomic>

#include "com/failure.h"
#include "com/object.h"
#include "kt_test_root.h"
#include "win32/registry.h"

class ComTest : public KtTestRoot {
 protected:
  void SetUp() override {
    KtTestRoot::SetUp();
    kt::registry::AllowMachineWrites(true);
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
  }
  void TearDown() override {
    kt::com::ClearFailures();
    CoUninitialize();
    kt::registry::AllowMachineWrites(false);
    KtTestRoot::TearDown();
  }

  // Writes HKEY_CLASSES_ROOT\<subkey> with a default text value.
  static void SetClassesText(const std::string& subkey, const std::string& text) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CLASSES_ROOT, subkey.c_str(), 0, nullptr,
                                            REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr));
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>(text.size() + 1)));
    RegCloseKey(key);
  }
  static bool ClassesKeyExists(const std::string& subkey) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
};

// An interface of the tests' own, and an object that counts its life.
inline constexpr IID IID_ITestThing = kt::com::Guid("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");

struct ITestThing : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& kIid = IID_ITestThing;
  virtual int Value() = 0;
};

class Thing : public kt::com::ComObject<ITestThing, IDispatch> {
 public:
  explicit Thing(std::atomic<int>* alive = nullptr, int value = 7) : alive_(alive), value_(value) {
    if (alive_) ++*alive_;
  }
  ~Thing() override {
    if (alive_) --*alive_;
  }
  int Value() override { return value_; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

 private:
  std::atomic<int>* alive_;
  int value_;
};

// The count an object reports after one AddRef/Release pair (its references before).
template <class T>
ULONG RefCount(T* p) {
  p->AddRef();
  return p->Release();
}
