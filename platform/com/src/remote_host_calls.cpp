// A host's answers to its clients' requests (the messages are described in
// remote_wire.cpp).
#include "remote_host_calls.h"

#include <string>

#include "remote_wire.h"

namespace kt::com::remote {
namespace {

// Object references of one connection as the host reads and writes them. The
// references written for a reply that is then not sent are taken back.
class HostCodec final : public wire::ObjectCodec {
 public:
  HostCodec(HostObjects& objects, std::uint64_t connection) : objects_(objects), connection_(connection) {}

  // Exports `object` to this connection, which adds one of that connection's references, then
  // writes its id. A non-null object also gets a byte telling whether it has IDispatch, while null
  // is written as id 0 alone. The id is recorded so Forget can take the reference back. The result
  // is always S_OK.
  HRESULT WriteObject(wire::Writer& w, IUnknown* object) override {
    bool dispatch = false;
    std::uint64_t id = objects_.Export(connection_, object, &dispatch);
    w.U64(id);
    if (id) {
      w.U8(dispatch ? 1 : 0);
      written_.push_back(id);
    }
    return S_OK;
  }

  // *out is left untouched when the id cannot be read. An id this connection does not hold gives
  // RPC_E_INVALID_OBJECT. Any QueryInterface answer other than S_OK, S_FALSE included, becomes
  // DISP_E_TYPEMISMATCH.
  HRESULT ReadObject(wire::Reader& r, VARTYPE vt, IUnknown** out) override {
    std::uint64_t id = 0;
    if (!r.U64(&id)) return RPC_E_INVALID_DATAPACKET;
    *out = nullptr;
    if (id == 0) return S_OK;
    ComPtr<IUnknown> object = objects_.Lookup(connection_, id);
    if (!object) return RPC_E_INVALID_OBJECT;
    return object->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown,
                                  reinterpret_cast<void**>(out)) == S_OK
               ? S_OK
               : DISP_E_TYPEMISMATCH;
  }

  // The reply is not sent as written: its references are taken back.
  void Forget() {
    // Each written id took exactly one reference in Export, so an object written twice is listed
    // twice and gives back two.
    for (std::uint64_t id : written_) objects_.Unexport(connection_, id, 1);
    written_.clear();
  }

 private:
  HostObjects& objects_;
  std::uint64_t connection_;
  // Ids in the order WriteObject exported them, duplicates kept, for Forget.
  std::vector<std::uint64_t> written_;
};

// The start of a reply to request `seq`.
wire::Writer Reply(std::uint32_t seq, HRESULT hr) {
  // Every reply starts with kind, sequence number and result; each handler appends its own fields
  // after them.
  wire::Writer w;
  w.U8(static_cast<std::uint8_t>(wire::Kind::Reply));
  w.U32(seq);
  w.I32(hr);
  return w;
}

// The dispatch interface of object `id` held by the connection, or null.
ComPtr<IDispatch> DispatchOf(HostObjects& objects, std::uint64_t connection, std::uint64_t id) {
  // Null when the connection does not hold `id` or the object has no IDispatch.
  ComPtr<IDispatch> dispatch;
  if (ComPtr<IUnknown> object = objects.Lookup(connection, id)) {
    object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.ReleaseAndGetAddressOf()));
  }
  return dispatch;
}

// The request body is exactly one GUID; trailing bytes make it malformed (false). A class that
// cannot be made is still a well-formed request: it is answered with the error and object id 0.
// Any success code is sent as S_OK.
bool Create(HostObjects& objects, std::uint64_t connection, wire::Reader& r, std::uint32_t seq,
            const HostObjects::FindClass& find, std::vector<std::uint8_t>* reply) {
  CLSID clsid{};
  if (!r.Guid(&clsid) || !r.AtEnd()) return false;
  // A null pointer and an empty creator both mean the class is not available here.
  const ClassFactory::Creator* create = find(clsid);
  ComPtr<IUnknown> object;
  HRESULT hr = create && *create ? (*create)(IID_IUnknown, reinterpret_cast<void**>(object.GetAddressOf()))
                                 : CLASS_E_CLASSNOTAVAILABLE;
  if (SUCCEEDED(hr) && !object) hr = E_UNEXPECTED;
  wire::Writer w = Reply(seq, FAILED(hr) ? hr : S_OK);
  HostCodec codec(objects, connection);
  codec.WriteObject(w, FAILED(hr) ? nullptr : object.Get());
  *reply = std::move(w.Bytes());
  return true;
}

bool Invoke(HostObjects& objects, std::uint64_t connection, wire::Reader& r, std::uint32_t seq,
            std::vector<std::uint8_t>* reply) {
  std::uint64_t id = 0;
  std::int32_t dispid = 0;
  std::uint16_t flags = 0;
  std::uint8_t wants = 0;
  std::uint32_t count = 0;
  if (!r.U64(&id) || !r.I32(&dispid) || !r.U16(&flags) || !r.U8(&wants) || !r.Count(&count, 2)) return false;
  HostCodec codec(objects, connection);
  // All variants are initialized first, so clearArgs can clear every slot, including those after a
  // failed read.
  std::vector<VARIANT> args(count);
  for (VARIANT& v : args) VariantInit(&v);
  auto clearArgs = [&] {
    for (VARIANT& v : args) VariantClear(&v);
  };
  HRESULT argsHr = S_OK;
  for (VARIANT& v : args) {
    argsHr = wire::ReadVariant(r, &v, codec);
    if (FAILED(argsHr)) break;
  }
  std::uint32_t namedCount = 0;
  std::vector<DISPID> named;
  // Only RPC_E_INVALID_DATAPACKET makes the request malformed. Any other failed argument, such as
  // an object the connection does not hold, becomes the call's answer, and the named ids are then
  // not parsed.
  bool wellFormed = argsHr != RPC_E_INVALID_DATAPACKET && (FAILED(argsHr) || r.Count(&namedCount, 4));
  if (wellFormed && SUCCEEDED(argsHr)) {
    named.resize(namedCount);
    for (DISPID& d : named) r.I32(&d);
    // Named arguments cannot outnumber arguments: 2 arguments with 3 names is malformed.
    wellFormed = r.AtEnd() && namedCount <= count;
  }
  if (!wellFormed) {
    clearArgs();
    return false;
  }

  VARIANT result;
  VariantInit(&result);
  EXCEPINFO info{};
  UINT argErr = 0;
  HRESULT hr = argsHr;
  if (SUCCEEDED(hr)) {
    ComPtr<IDispatch> dispatch = DispatchOf(objects, connection, id);
    if (!dispatch) {
      hr = RPC_E_INVALID_OBJECT;
    } else {
      DISPPARAMS params{args.data(), named.data(), count, namedCount};
      // `result` is passed only when the client asked for one, so the object need not produce it
      // otherwise.
      hr = dispatch->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, wants ? &result : nullptr,
                            &info, &argErr);
      // The deferred fill-in completes the EXCEPINFO before it is written into the reply.
      if (hr == DISP_E_EXCEPTION && info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
    }
  }
  // Arguments are cleared before the reply is built, which releases any objects read into them.
  clearArgs();

  wire::Writer w = Reply(seq, hr);
  // A VT_EMPTY result is sent as no result. The reply continues: has-result byte, optional
  // variant, argErr, has-info byte, optional EXCEPINFO.
  const bool hasResult = wants && SUCCEEDED(hr) && result.vt != VT_EMPTY;
  w.U8(hasResult ? 1 : 0);
  if (hasResult) {
    // The references exported for the partly written result are taken back. The reply restarts
    // with that error, and hasInfo below still tests the original hr.
    if (HRESULT written = wire::WriteVariant(w, result, codec); FAILED(written)) {
      // A result the wire cannot carry: the call fails with that error instead.
      codec.Forget();
      w = Reply(seq, written);
      w.U8(0);
    }
  }
  w.U32(argErr);
  const bool hasInfo = hr == DISP_E_EXCEPTION;
  w.U8(hasInfo ? 1 : 0);
  if (hasInfo) wire::WriteExcepInfo(w, info);
  // The strings are freed whether or not they were sent; they stay null when never set, since
  // `info` started zeroed.
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrHelpFile);
  VariantClear(&result);
  *reply = std::move(w.Bytes());
  return true;
}

bool GetIDsOfNames(HostObjects& objects, std::uint64_t connection, wire::Reader& r, std::uint32_t seq,
                   std::vector<std::uint8_t>* reply) {
  std::uint64_t id = 0;
  std::uint32_t count = 0;
  // A request naming no names is malformed.
  if (!r.U64(&id) || !r.Count(&count, 4) || count == 0) return false;
  std::vector<std::u16string> names(count);
  for (std::u16string& name : names) {
    if (!r.Text(&name)) return false;
  }
  if (!r.AtEnd()) return false;
  std::vector<LPOLESTR> pointers;
  // The pointers point into `names`, which is not resized afterwards, so they stay valid for the
  // call.
  for (std::u16string& name : names) pointers.push_back(name.data());
  std::vector<DISPID> ids(count, DISPID_UNKNOWN);
  ComPtr<IDispatch> dispatch = DispatchOf(objects, connection, id);
  HRESULT hr = dispatch ? dispatch->GetIDsOfNames(IID_NULL, pointers.data(), count, LOCALE_USER_DEFAULT,
                                                  ids.data())
                        : RPC_E_INVALID_OBJECT;
  wire::Writer w = Reply(seq, hr);
  w.U32(count);
  // The reply always carries `count` ids, DISPID_UNKNOWN where none was set, even when the object
  // is not held.
  for (DISPID d : ids) w.I32(d);
  *reply = std::move(w.Bytes());
  return true;
}

}  // namespace

// `ran` is read as soon as the executor returns, so the call must have run by then or not at all.
// Release has no sequence number and leaves *reply empty. Other kinds read their sequence number,
// then are handled inside the executor. An unknown kind returns false, and a call the executor
// skipped is answered with RPC_E_SERVERFAULT and still returns true.
bool HostObjects::Handle(std::uint64_t connection, const std::vector<std::uint8_t>& request,
                         const FindClass& find, const CallExecutor& executor, std::vector<std::uint8_t>* reply) {
  reply->clear();
  wire::Reader r(request.data(), request.size());
  std::uint8_t kind = 0;
  std::uint32_t seq = 0;
  if (!r.U8(&kind)) return false;
  if (kind == static_cast<std::uint8_t>(wire::Kind::Release)) {
    std::uint64_t id = 0;
    std::uint32_t count = 0;
    if (!r.U64(&id) || !r.U32(&count) || !r.AtEnd()) return false;
    executor([&] { Unexport(connection, id, count); });
    return true;
  }
  if (!r.U32(&seq)) return false;
  bool ok = true;
  bool ran = false;
  executor([&] {
    ran = true;
    switch (static_cast<wire::Kind>(kind)) {
      case wire::Kind::Create:
        ok = Create(*this, connection, r, seq, find, reply);
        break;
      case wire::Kind::Invoke:
        ok = Invoke(*this, connection, r, seq, reply);
        break;
      case wire::Kind::GetIDsOfNames:
        ok = GetIDsOfNames(*this, connection, r, seq, reply);
        break;
      default:
        ok = false;
    }
  });
  if (!ran) {
    // The host no longer runs calls (it is closing): the call fails.
    wire::Writer w = Reply(seq, RPC_E_SERVERFAULT);
    *reply = std::move(w.Bytes());
  }
  return ok;
}

// The identity comes from querying IUnknown, so the same object reached through two interfaces
// shares one id; if that query fails, the pointer itself is the identity. Both queries run before
// the lock is taken. Ids start at 1, leaving 0 for null. Exporting one object twice to connection
// 5 gives holders[5] == 2.
std::uint64_t HostObjects::Export(std::uint64_t connection, IUnknown* object, bool* hasDispatch) {
  *hasDispatch = false;
  if (!object) return 0;
  ComPtr<IUnknown> identity;
  if (FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.GetAddressOf())))) {
    identity = object;
  }
  ComPtr<IDispatch> dispatch;
  *hasDispatch = SUCCEEDED(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.GetAddressOf())));
  std::lock_guard<std::mutex> hold(objects_lock_);
  auto found = ids_.find(identity.Get());
  std::uint64_t id;
  if (found != ids_.end()) {
    id = found->second;
  } else {
    // Ids are never reused, even after their entry is erased.
    id = next_id_++;
    ids_[identity.Get()] = id;
    objects_[id].identity = identity;
  }
  ++objects_[id].holders[connection];
  return id;
}

ComPtr<IUnknown> HostObjects::Lookup(std::uint64_t connection, std::uint64_t id) {
  std::lock_guard<std::mutex> hold(objects_lock_);
  auto found = objects_.find(id);
  // A connection reaches only objects it holds; an id handed to another connection gives null.
  if (found == objects_.end() || !found->second.holders.count(connection)) return nullptr;
  return found->second.identity;
}

// Unknown ids and connections are ignored. A count at least as large as the references held
// removes the holder: held 3, returned 5 leaves none. When the last holder goes, the entry and its
// reverse mapping are erased.
void HostObjects::Unexport(std::uint64_t connection, std::uint64_t id, std::uint32_t count) {
  // Declared before the guard so it is destroyed after the unlock, which keeps the object's final
  // Release from running under objects_lock_.
  ComPtr<IUnknown> doomed;  // released after the lock
  std::lock_guard<std::mutex> hold(objects_lock_);
  auto found = objects_.find(id);
  if (found == objects_.end()) return;
  auto holder = found->second.holders.find(connection);
  if (holder == found->second.holders.end()) return;
  if (holder->second > count) {
    holder->second -= count;
    return;
  }
  found->second.holders.erase(holder);
  if (!found->second.holders.empty()) return;
  doomed = std::move(found->second.identity);
  ids_.erase(doomed.Get());
  objects_.erase(found);
}

void HostObjects::DropConnection(std::uint64_t connection) {
  std::vector<ComPtr<IUnknown>> doomed;  // released after the lock
  std::lock_guard<std::mutex> hold(objects_lock_);
  for (auto it = objects_.begin(); it != objects_.end();) {
    // The connection's holding goes whatever its count. Entries left with no holder are erased,
    // and their objects are released after the unlock, as in Unexport.
    it->second.holders.erase(connection);
    if (it->second.holders.empty()) {
      ids_.erase(it->second.identity.Get());
      doomed.push_back(std::move(it->second.identity));
      it = objects_.erase(it);
    } else {
      ++it;
    }
  }
}

void HostObjects::DropAll() {
  std::map<std::uint64_t, Entry> doomed;  // released after the lock
  std::lock_guard<std::mutex> hold(objects_lock_);
  // Swapping the map into a local releases every object after the lock. next_id_ is not reset, so
  // later exports never repeat an old id.
  doomed.swap(objects_);
  ids_.clear();
}

}  // namespace kt::com::remote
