// The counted memory functions under the stream parser: every block counts
// against the budget it was taken from until it is freed, a block that grows
// or shrinks counts its new size, and what would pass the budget is refused
// (the block being resized then stands as it was).
#include <gtest/gtest.h>

#include <cstring>

#include "ParserMemory.h"

namespace {

TEST(ParserMemory, CountsEveryBlockUntilFreedAndRefusesPastTheBudget) {
  const XML_Memory_Handling_Suite& mm = *ParserMemory::suite();
  ParserMemory memory(4096);
  EXPECT_EQ(nullptr, mm.malloc_fcn(16));  // outside a scope nothing counts it
  {
    ParserMemory::Scope counted(memory);
    void* a = mm.malloc_fcn(1000);
    ASSERT_NE(nullptr, a);
    const size_t header = memory.held() - 1000;
    EXPECT_LE(header, 64u);
    std::memset(a, 'a', 1000);
    void* b = mm.realloc_fcn(a, 2000);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(2000 + header, memory.held());
    EXPECT_EQ(nullptr, mm.malloc_fcn(3000));
    EXPECT_TRUE(memory.refused());
    EXPECT_EQ(2000 + header, memory.held());
    memory.clear_refusal();
    EXPECT_EQ(nullptr, mm.realloc_fcn(b, 5000));
    EXPECT_TRUE(memory.refused());
    EXPECT_EQ(2000 + header, memory.held());
    EXPECT_EQ('a', static_cast<char*>(b)[999]);
    void* c = mm.realloc_fcn(b, 100);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(100 + header, memory.held());
    EXPECT_EQ(nullptr, mm.malloc_fcn(static_cast<size_t>(-1)));

    // An inner scope counts against its own budget; a block goes back to
    // the budget it came from, wherever it is freed.
    ParserMemory other(4096);
    void* d;
    {
      ParserMemory::Scope inner(other);
      d = mm.malloc_fcn(10);
    }
    EXPECT_EQ(10 + header, other.held());
    EXPECT_EQ(100 + header, memory.held());
    mm.free_fcn(c);
    mm.free_fcn(nullptr);
    EXPECT_EQ(0u, memory.held());
    mm.free_fcn(d);
    EXPECT_EQ(0u, other.held());
  }
  EXPECT_EQ(nullptr, mm.malloc_fcn(16));
}

}  // namespace
