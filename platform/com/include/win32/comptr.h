// ComPtr: a smart pointer that owns one reference to a COM interface.
//
//   ComPtr<IDispatch> app;
//   HRESULT hr = app.CreateInstance(u"Outlook.Application");
//   ComPtr<IConnectionPointContainer> cpc;
//   if (SUCCEEDED(app.As(&cpc))) ...
//
// Copying adds a reference, moving hands the reference over, destruction and
// Reset release it. Attach takes over a reference the caller owns; Detach
// hands it back. GetAddressOf/ReleaseAndGetAddressOf give the T** that
// creation and query functions fill.
#pragma once

#include <cstddef>
#include <utility>

#include "win32/com.h"

template <class T>
class ComPtr {
 public:
  using InterfaceType = T;

  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  ComPtr(T* p) : p_(p) { AddRefIfSet(); }  // NOLINT: takes its own reference, as a copy does
  ComPtr(const ComPtr& other) : p_(other.p_) { AddRefIfSet(); }
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  template <class U>
  ComPtr(const ComPtr<U>& other) : p_(other.Get()) {  // NOLINT: a derived interface converts to its base
    AddRefIfSet();
  }
  ~ComPtr() { Reset(); }

  ComPtr& operator=(const ComPtr& other) {
    ComPtr(other).Swap(*this);
    return *this;
  }
  ComPtr& operator=(ComPtr&& other) noexcept {
    ComPtr(std::move(other)).Swap(*this);
    return *this;
  }
  ComPtr& operator=(T* p) {
    ComPtr(p).Swap(*this);
    return *this;
  }
  ComPtr& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }

  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

  T** GetAddressOf() { return &p_; }
  T** ReleaseAndGetAddressOf() {
    Reset();
    return &p_;
  }
  void** ReleaseAndGetVoidAddressOf() { return reinterpret_cast<void**>(ReleaseAndGetAddressOf()); }

  // Releases the held reference; answers the count the object reported (0 when none was held).
  ULONG Reset() {
    T* old = std::exchange(p_, nullptr);
    return old ? old->Release() : 0;
  }
  void Attach(T* p) {
    Reset();
    p_ = p;
  }
  T* Detach() { return std::exchange(p_, nullptr); }
  void Swap(ComPtr& other) noexcept { std::swap(p_, other.p_); }

  // Asks the held object for U's interface.
  template <class U>
  HRESULT As(ComPtr<U>* out) const {
    if (!out) return E_POINTER;
    if (!p_) {
      out->Reset();
      return E_POINTER;
    }
    return p_->QueryInterface(U::kIid, reinterpret_cast<void**>(out->ReleaseAndGetAddressOf()));
  }
  HRESULT AsIID(REFIID riid, ComPtr<IUnknown>* out) const {
    if (!out) return E_POINTER;
    if (!p_) {
      out->Reset();
      return E_POINTER;
    }
    return p_->QueryInterface(riid, reinterpret_cast<void**>(out->ReleaseAndGetAddressOf()));
  }
  // Hands a new reference to the caller's pointer.
  HRESULT CopyTo(T** out) const {
    if (!out) return E_POINTER;
    *out = p_;
    AddRefIfSet();
    return S_OK;
  }

  // Creates an object of the class and holds its T interface.
  HRESULT CreateInstance(REFCLSID clsid, DWORD context = CLSCTX_ALL) {
    return CoCreateInstance(clsid, nullptr, context, T::kIid, ReleaseAndGetVoidAddressOf());
  }
  HRESULT CreateInstance(LPCOLESTR progId, DWORD context = CLSCTX_ALL) {
    Reset();
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(progId, &clsid);
    return FAILED(hr) ? hr : CreateInstance(clsid, context);
  }

  friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.p_ == b.p_; }
  friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.p_ == nullptr; }

 private:
  void AddRefIfSet() const {
    if (p_) p_->AddRef();
  }

  T* p_ = nullptr;
};

namespace kt::com {
// True when both pointers reach the same object (their IUnknown identities are equal).
bool IsSameObject(IUnknown* a, IUnknown* b);
}  // namespace kt::com
