#include "ParserMemory.h"

#include <cstdlib>

namespace {

// Before each block: the budget it counts against and its size as counted
// (header included). Sized to keep the block after it aligned for any type.
struct alignas(std::max_align_t) Header {
  ParserMemory* owner;
  std::size_t size;
};

thread_local ParserMemory* t_current = nullptr;

Header* header_of(void* block) { return static_cast<Header*>(block) - 1; }

}  // namespace

const XML_Memory_Handling_Suite* ParserMemory::suite() {
  static const XML_Memory_Handling_Suite kSuite = {allocate, reallocate, release};
  return &kSuite;
}

ParserMemory::Scope::Scope(ParserMemory& memory) : outer_(t_current) { t_current = &memory; }

ParserMemory::Scope::~Scope() { t_current = outer_; }

bool ParserMemory::take(std::size_t bytes) {
  std::size_t now = held_.load(std::memory_order_relaxed);
  do {
    if (bytes > budget_ || now > budget_ - bytes) {
      refused_.store(true, std::memory_order_relaxed);
      return false;
    }
  } while (!held_.compare_exchange_weak(now, now + bytes, std::memory_order_relaxed));
  return true;
}

void* ParserMemory::allocate(std::size_t size) {
  ParserMemory* owner = t_current;
  if (owner == nullptr || size > owner->budget_) {
    if (owner != nullptr) owner->refused_.store(true, std::memory_order_relaxed);
    return nullptr;
  }
  const std::size_t total = sizeof(Header) + size;
  if (!owner->take(total)) return nullptr;
  auto* header = static_cast<Header*>(std::malloc(total));
  if (header == nullptr) {
    owner->give(total);
    return nullptr;
  }
  header->owner = owner;
  header->size = total;
  return header + 1;
}

void* ParserMemory::reallocate(void* block, std::size_t size) {
  if (block == nullptr) return allocate(size);
  Header* header = header_of(block);
  ParserMemory* owner = header->owner;
  const std::size_t before = header->size;
  if (size > owner->budget_) {
    owner->refused_.store(true, std::memory_order_relaxed);
    return nullptr;
  }
  const std::size_t after = sizeof(Header) + size;
  // A block that grows counts its growth first; one that shrinks gives the
  // difference back once it has shrunk. On failure the old block stands.
  if (after > before && !owner->take(after - before)) return nullptr;
  auto* moved = static_cast<Header*>(std::realloc(header, after));
  if (moved == nullptr) {
    if (after > before) owner->give(after - before);
    return nullptr;
  }
  if (after < before) owner->give(before - after);
  moved->size = after;
  return moved + 1;
}

void ParserMemory::release(void* block) {
  if (block == nullptr) return;
  Header* header = header_of(block);
  header->owner->give(header->size);
  std::free(header);
}
