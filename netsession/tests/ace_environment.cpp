// ACE is initialised once for the whole test program, as the client does
// before it constructs a session object.
#include <ace/Init_ACE.h>
#include <gtest/gtest.h>

namespace {

class AceEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ACE::init(); }
  void TearDown() override { ACE::fini(); }
};

const ::testing::Environment* const kAce = ::testing::AddGlobalTestEnvironment(new AceEnvironment);

}  // namespace
