// The memory one expat parser holds, counted against a fixed budget. expat
// keeps every element name, attribute name and namespace prefix it has seen
// for the parser's life: without a budget, a server that sends ever-new
// names grows the parser without end. With these functions as expat's
// memory functions, an allocation that would take the count past the budget
// fails, and expat reports that it has no memory left.
//
// expat's memory functions carry no context, so an allocation counts
// against the budget of the Scope in force on the calling thread (without
// one it fails); each block remembers the budget it was taken from, which it
// is given back to when expat frees or resizes it, on whatever thread.
#pragma once

#include <expat.h>

#include <atomic>
#include <cstddef>

class ParserMemory {
 public:
  explicit ParserMemory(std::size_t budget) : budget_(budget) {}
  ParserMemory(const ParserMemory&) = delete;
  ParserMemory& operator=(const ParserMemory&) = delete;

  // For XML_ParserCreate_MM.
  static const XML_Memory_Handling_Suite* suite();

  // While it lives, expat's allocations on this thread count against
  // `memory` (scopes nest: the outer one is in force again afterwards).
  class Scope {
   public:
    explicit Scope(ParserMemory& memory);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ParserMemory* const outer_;
  };

  // The bytes held now, each block's own bookkeeping included.
  std::size_t held() const { return held_.load(std::memory_order_relaxed); }
  // An allocation was refused since the last clear_refusal.
  bool refused() const { return refused_.load(std::memory_order_relaxed); }
  void clear_refusal() { refused_.store(false, std::memory_order_relaxed); }

 private:
  static void* allocate(std::size_t size);
  static void* reallocate(void* block, std::size_t size);
  static void release(void* block);

  // Counts `bytes` more, unless that passes the budget: false (refused).
  bool take(std::size_t bytes);
  void give(std::size_t bytes) { held_.fetch_sub(bytes, std::memory_order_relaxed); }

  const std::size_t budget_;
  std::atomic<std::size_t> held_{0};
  std::atomic<bool> refused_{false};
};
