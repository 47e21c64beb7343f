// What a host does with one request of a client: the table of objects it has
// handed out, and the answer to Create, Invoke, GetIDsOfNames and Release.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "com/local_server_host.h"

namespace kt::com::remote {

class HostObjects {
 public:
  using FindClass = std::function<const ClassFactory::Creator*(REFCLSID clsid)>;

  // Runs one request of `connection` through the executor and puts the answer
  // into *reply (nothing for Release). False when the request is malformed:
  // the connection is then ended.
  bool Handle(std::uint64_t connection, const std::vector<std::uint8_t>& request, const FindClass& find,
              const CallExecutor& executor, std::vector<std::uint8_t>* reply);

  // Gives back every reference the connection holds; run on the executor.
  void DropConnection(std::uint64_t connection);
  // Gives back every reference of every connection (the host stops).
  void DropAll();

  // The id under which `object` is handed to `connection`, with one more
  // reference of that connection; 0 for null.
  std::uint64_t Export(std::uint64_t connection, IUnknown* object, bool* hasDispatch);
  // The object `id` when `connection` holds it (a new reference), else null.
  ComPtr<IUnknown> Lookup(std::uint64_t connection, std::uint64_t id);
  // Takes `count` references of `connection` on `id` back.
  void Unexport(std::uint64_t connection, std::uint64_t id, std::uint32_t count);

 private:
  struct Entry {
    ComPtr<IUnknown> identity;
    std::map<std::uint64_t, std::uint32_t> holders;  // connection -> references
  };

  std::mutex objects_lock_;
  std::map<std::uint64_t, Entry> objects_;  // guarded by objects_lock_
  std::map<IUnknown*, std::uint64_t> ids_;  // guarded by objects_lock_
  std::uint64_t next_id_ = 1;               // guarded by objects_lock_
};

}  // namespace kt::com::remote
