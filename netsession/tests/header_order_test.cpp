// The public header may come before the platform's win32/ headers (and ACE
// headers after both): ACE's Win32 look-alike macros do not reach the
// platform's declarations. That this file compiles is most of the test.
#include "kelmo/KelmoMessage.h"

#include "win32/files.h"
#include "win32/handles.h"
#include "win32/process.h"
#include "win32/sync.h"
#include "win32/thread.h"

#include <ace/Event.h>
#include <ace/Handle_Ops.h>
#include <ace/Reactor.h>
#include <gtest/gtest.h>

namespace {

TEST(PublicHeader, LeavesThePlatformsNamesAlone) {
  EXPECT_EQ(64, MAXIMUM_WAIT_OBJECTS);
  EXPECT_EQ(0x80u, static_cast<unsigned>(FILE_ATTRIBUTE_NORMAL));
  const LPSECURITY_ATTRIBUTES none = nullptr;
  HANDLE mutex = CreateMutexA(none, FALSE, nullptr);
  ASSERT_NE(nullptr, mutex);
  EXPECT_TRUE(CloseHandle(mutex));
}

}  // namespace
