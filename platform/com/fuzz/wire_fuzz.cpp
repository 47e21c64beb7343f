// Fuzz target: the decoder of out-of-process automation messages.
//
// An input whose first byte is even is one value: what decodes must encode
// and decode again to the same bytes. An odd first byte is followed by
// requests as a host receives them (each a u32 length, then the body), run
// in order against a host's object table with one class, so that a Create
// can be followed by calls on what it made.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "com/dispatch_object.h"
#include "com/variant_value.h"
#include "remote_host_calls.h"
#include "remote_wire.h"

namespace {

constexpr CLSID kClsid = kt::com::Guid("{0C4B1E52-77A0-4E1B-9D3A-5F2E6C8B9A01}");

// Stands for an object of the other side: it only knows its id.
class Stand : public kt::com::DispatchObject<IDispatch> {
 public:
  explicit Stand(std::uint64_t id) : id(id) {}
  const std::uint64_t id;
};

// Object references read and written symmetrically (u64 id, u8 kind).
class SymmetricCodec : public kt::com::wire::ObjectCodec {
 public:
  HRESULT WriteObject(kt::com::wire::Writer& w, IUnknown* object) override {
    w.U64(object ? static_cast<Stand*>(object)->id : 0);
    w.U8(object ? 1 : 0);
    return S_OK;
  }
  HRESULT ReadObject(kt::com::wire::Reader& r, VARTYPE, IUnknown** out) override {
    std::uint64_t id = 0;
    std::uint8_t kind = 0;
    *out = nullptr;
    if (!r.U64(&id) || !r.U8(&kind)) return RPC_E_INVALID_DATAPACKET;
    // A null reference is written with kind 0; anything else is an object.
    if (id == 0 && kind == 0) return S_OK;
    if (id == 0) return RPC_E_INVALID_DATAPACKET;
    *out = new Stand(id);
    return S_OK;
  }
};

// The class the host serves: echoes its argument, hands out a child, keeps a value.
class Thing : public kt::com::DispatchObject<IDispatch> {
 public:
  Thing() {
    Members().Property(
        "Value", 3,
        [this](const kt::com::DispArgs&, VARIANT* result) { return VariantCopy(result, &value_); },
        [this](const kt::com::DispArgs&, const VARIANT& value) {
          value_ = value;
          return S_OK;
        });
    Members().Method("Echo", 1, 0, 3, [](const kt::com::DispArgs& a, VARIANT* result) {
      return a.Count() ? VariantCopy(result, a.Raw(0)) : S_OK;
    });
    Members().Property("Child", 2, [](const kt::com::DispArgs&, VARIANT* result) {
      ComPtr<Thing> child = kt::com::Make<Thing>();
      result->vt = VT_DISPATCH;
      result->pdispVal = child.Detach();
      return S_OK;
    });
  }

 private:
  kt::com::Variant value_;
};

void OneValue(const std::uint8_t* data, std::size_t size) {
  SymmetricCodec codec;
  kt::com::wire::Reader r(data, size);
  VARIANT value;
  if (FAILED(kt::com::wire::ReadVariant(r, &value, codec))) return;
  kt::com::wire::Writer once;
  if (FAILED(kt::com::wire::WriteVariant(once, value, codec))) std::abort();
  VariantClear(&value);
  kt::com::wire::Reader again(once.Bytes().data(), once.Bytes().size());
  if (FAILED(kt::com::wire::ReadVariant(again, &value, codec)) || !again.AtEnd()) std::abort();
  kt::com::wire::Writer twice;
  if (FAILED(kt::com::wire::WriteVariant(twice, value, codec)) || twice.Bytes() != once.Bytes()) std::abort();
  VariantClear(&value);
}

void Requests(const std::uint8_t* data, std::size_t size) {
  kt::com::remote::HostObjects objects;
  const kt::com::ClassFactory::Creator create = kt::com::CreatorOf<Thing>();
  auto find = [&](REFCLSID clsid) { return clsid == kClsid ? &create : nullptr; };
  kt::com::CallExecutor inline_executor = [](const std::function<void()>& call) { call(); };
  kt::com::wire::Reader frames(data, size);
  std::uint32_t length = 0;
  while (frames.U32(&length) && length <= frames.Left()) {
    std::vector<std::uint8_t> request(length);
    for (std::uint8_t& b : request) frames.U8(&b);
    std::vector<std::uint8_t> reply;
    if (!objects.Handle(1, request, find, inline_executor, &reply)) break;
  }
  objects.DropConnection(1);
  objects.DropAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] % 2 == 0) {
    OneValue(data + 1, size - 1);
  } else {
    Requests(data + 1, size - 1);
  }
  return 0;
}
