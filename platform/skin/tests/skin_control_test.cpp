// The skin control as the client drives it: created by its ProgID, called by
// dispatch id at start, per window and at exit; every call readable; and a
// creation that fails, after which the client makes no calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/failure.h"
#include "com/invoke.h"
#include "kt_test_root.h"
#include "skin/skin_control.h"
#include "win32/com.h"

namespace {

using kt::com::Variant;

// registration_ is built with the fixture, before SetUp runs, so the class is entered for the life
// of each test.
class SkinTest : public KtTestRoot {
 protected:
  void SetUp() override {
    KtTestRoot::SetUp();
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
    // The log is process-wide, so it is cleared both here and in TearDown to keep one test's calls
    // out of the next.
    kt::skin::ClearSkinCalls();
  }
  void TearDown() override {
    // Drops any injected failure a test left unused, so it cannot fire in a later test.
    kt::com::ClearFailures();
    kt::skin::ClearSkinCalls();
    CoUninitialize();
    KtTestRoot::TearDown();
  }
  kt::com::ClassRegistration registration_ = kt::skin::RegisterSkinControl();
};

HRESULT Call(IDispatch* skin, DISPID id, std::initializer_list<Variant> args = {}) {
  // Sends a method call and discards any result.
  return kt::com::Invoke(skin, id, DISPATCH_METHOD, nullptr, args);
}

TEST_F(SkinTest, EveryCallIsRecordedInOrderWithItsArguments) {
  ComPtr<IDispatch> skin;
  ASSERT_EQ(S_OK, skin.CreateInstance(u"SkinCrafter.SCSkin"));
  EXPECT_EQ(S_OK, Call(skin.Get(), 17, {Variant(0)}));
  EXPECT_EQ(S_OK, Call(skin.Get(), 1, {Variant(1)}));
  EXPECT_EQ(S_OK, Call(skin.Get(), 2, {Variant("/opt/tessaroval/tessaroval.skf")}));
  EXPECT_EQ(S_OK, Call(skin.Get(), 18));
  EXPECT_EQ(S_OK, Call(skin.Get(), 21, {Variant(0x00100004), Variant("MainFrame"), Variant(1)}));
  EXPECT_EQ(S_OK, Call(skin.Get(), 6, {Variant(0x00100009), Variant(1)}));
  EXPECT_EQ(S_OK, Call(skin.Get(), 7));
  // Misuse answers an error and is recorded too.
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, Call(skin.Get(), 21, {Variant(0x00100004), Variant("MainFrame")}));
  // Id 99 has no member, and the failure is still logged as the ninth call.
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Call(skin.Get(), 99));

  const auto calls = kt::skin::SkinCalls();
  std::vector<DISPID> ids;
  for (const auto& c : calls) ids.push_back(c.dispid);
  // The two failing calls appear in the log at positions 7 and 8, after the seven good ones.
  EXPECT_EQ((std::vector<DISPID>{17, 1, 2, 18, 21, 6, 7, 21, 99}), ids);
  // Index 2 is the call that passed the skin file's path.
  EXPECT_EQ("/opt/tessaroval/tessaroval.skf", calls[2].args.at(0).ToAnsi());
  ASSERT_EQ(3u, calls[4].args.size());
  EXPECT_EQ(0x00100004, calls[4].args[0].ToLong());
  EXPECT_EQ("MainFrame", calls[4].args[1].ToAnsi());
  EXPECT_EQ(1, calls[4].args[2].ToLong());
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, calls[7].result);
}

TEST_F(SkinTest, CreationCanFailAndThenNothingIsCalled) {
  // The injected failure matches creation of the skin's CLSID, so no object exists and nothing can
  // reach the log.
  kt::com::FailNext(kt::com::Failure(kt::com::Call::Create, REGDB_E_CLASSNOTREG).Guid(kt::skin::kSkinClsid));
  ComPtr<IDispatch> skin;
  EXPECT_EQ(REGDB_E_CLASSNOTREG, skin.CreateInstance(u"SkinCrafter.SCSkin"));
  EXPECT_EQ(nullptr, skin.Get());
  EXPECT_TRUE(kt::skin::SkinCalls().empty());

  // Without the registration the class is unknown.
  registration_.Revoke();
  // Only the failure is checked here, not the exact code.
  EXPECT_TRUE(FAILED(skin.CreateInstance(u"SkinCrafter.SCSkin")));
}

TEST_F(SkinTest, AFailureInjectedIntoACallIsAnsweredAndRecorded) {
  ComPtr<IDispatch> skin;
  // This test creates the control by its CLSID instead of its ProgID.
  ASSERT_EQ(S_OK, skin.CreateInstance(kt::skin::kSkinClsid));
  kt::com::FailNext(kt::com::Failure(kt::com::Call::Invoke, E_FAIL).Dispid(21));
  // The injected failure is consumed by this first call, so the identical second call succeeds.
  EXPECT_EQ(E_FAIL, Call(skin.Get(), 21, {Variant(1), Variant("DialogBgdDrk"), Variant(0)}));
  EXPECT_EQ(S_OK, Call(skin.Get(), 21, {Variant(1), Variant("DialogBgdDrk"), Variant(0)}));
  const auto calls = kt::skin::SkinCalls();
  // Both calls are logged, the injected failure included.
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ(E_FAIL, calls[0].result);
  EXPECT_EQ(S_OK, calls[1].result);
}

}  // namespace
