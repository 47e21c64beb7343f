// Building COM objects: reference counting and QueryInterface done once.
//
//   class Calculator : public kt::com::ComObject<ICalculator, IConnectionPointContainer> { ... };
//   ComPtr<Calculator> calc = kt::com::Make<Calculator>(args...);
//
// ComObject<I...> implements IUnknown for the interfaces it lists and for the
// interfaces they extend (through each interface's Base), with a thread-safe
// count. An object starts with one reference, which Make hands to its ComPtr;
// the last Release deletes it. QueryInterface for IID_IUnknown always answers
// the first listed interface, so identity holds. A class can answer further
// interfaces by overriding FindInterface. Every QueryInterface consults the
// failure hook (com/failure.h).
//
// A server library keeps one ServerModule: every live object holds a
// ModuleRef and IClassFactory::LockServer locks it, so DllCanUnloadNow can
// answer S_OK only when nothing of the library is in use.
#pragma once

#include <atomic>
#include <functional>
#include <type_traits>
#include <utility>

#include "com/failure.h"
#include "win32/comptr.h"

namespace kt::com {

namespace detail {
// True when riid names I or an interface I extends.
template <class I>
bool Implements(REFIID riid) {
  if (riid == I::kIid) return true;
  if constexpr (std::is_same_v<I, IUnknown>) {
    return false;
  } else {
    return Implements<typename I::Base>(riid);
  }
}
}  // namespace detail

template <class First, class... Rest>
class ComObject : public First, public Rest... {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (HRESULT hr = InjectedFailure(Call::QueryInterface, &riid); FAILED(hr)) return hr;
    void* found = nullptr;
    if (riid == IID_IUnknown) {
      found = static_cast<IUnknown*>(static_cast<First*>(this));
    } else if (!Find<First, Rest...>(riid, &found)) {
      found = FindInterface(riid);
    }
    if (!found) return E_NOINTERFACE;
    AddRef();
    *ppv = found;
    return S_OK;
  }
  template <class Q>
  HRESULT QueryInterface(Q** pp) {
    return QueryInterface(Q::kIid, reinterpret_cast<void**>(pp));
  }
  ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG Release() override {
    ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;

  // Further interfaces (not counted in the list above); the pointer answered
  // gets its reference from QueryInterface.
  virtual void* FindInterface(REFIID) { return nullptr; }

  // The object's identity.
  IUnknown* Identity() { return static_cast<IUnknown*>(static_cast<First*>(this)); }

 private:
  template <class I, class... More>
  bool Find(REFIID riid, void** found) {
    if (detail::Implements<I>(riid)) {
      *found = static_cast<I*>(this);
      return true;
    }
    if constexpr (sizeof...(More) > 0) {
      return Find<More...>(riid, found);
    } else {
      return false;
    }
  }

  std::atomic<ULONG> refs_{1};
};

// A new object of class T, held by the ComPtr that takes its first reference.
template <class T, class... Args>
ComPtr<T> Make(Args&&... args) {
  ComPtr<T> p;
  p.Attach(new T(std::forward<Args>(args)...));
  return p;
}

// The lock count of one server library.
class ServerModule {
 public:
  void Lock() { count_.fetch_add(1, std::memory_order_relaxed); }
  void Unlock() { count_.fetch_sub(1, std::memory_order_acq_rel); }
  // S_OK when no object and no lock of the library is alive, else S_FALSE (DllCanUnloadNow).
  HRESULT CanUnloadNow() const { return count_.load(std::memory_order_acquire) == 0 ? S_OK : S_FALSE; }
  long Count() const { return count_.load(std::memory_order_acquire); }

 private:
  std::atomic<long> count_{0};
};

// Holds its module locked for as long as it lives; a member of every object of a server library.
class ModuleRef {
 public:
  explicit ModuleRef(ServerModule& module) : module_(&module) { module_->Lock(); }
  ModuleRef(const ModuleRef& other) : module_(other.module_) { module_->Lock(); }
  ModuleRef& operator=(const ModuleRef&) = delete;
  ~ModuleRef() { module_->Unlock(); }

 private:
  ServerModule* module_;
};

// A class factory that makes objects with a creator function. Aggregation is
// refused (CLASS_E_NOAGGREGATION). With a module, LockServer locks it.
class ClassFactory : public ComObject<IClassFactory> {
 public:
  // Makes a new object and answers its interface riid.
  using Creator = std::function<HRESULT(REFIID riid, void** ppv)>;

  explicit ClassFactory(Creator create, ServerModule* module = nullptr)
      : create_(std::move(create)), module_(module) {}

  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
  HRESULT LockServer(BOOL lock) override;

 private:
  Creator create_;
  ServerModule* module_;
};

// A creator for ClassFactory that makes a T with Make and asks it for riid.
template <class T, class... Args>
ClassFactory::Creator CreatorOf(Args... args) {
  return [args...](REFIID riid, void** ppv) -> HRESULT {
    ComPtr<T> object = Make<T>(args...);
    return object->QueryInterface(riid, ppv);
  };
}

}  // namespace kt::com
