// The store of trusted roots: built once per setting of the extra CA file and
// shared, never kept when the file could not be read.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "TlsTrust.h"
#include "kelmo/KelmoMessage.h"
#include "log_capture.h"
#include "test_certs.h"

namespace {

class TlsTrustTest : public ::testing::Test {
 protected:
  void TearDown() override { unsetenv(KELMO_CA_FILE_VARIABLE); }
  LogCapture log;  // a refused file is logged; keep it off the test's output
};

TEST_F(TlsTrustTest, OneStorePerSettingIsShared) {
  TestCerts certs;
  setenv(KELMO_CA_FILE_VARIABLE, certs.ca_file().c_str(), 1);
  TlsTrust first, second;
  ASSERT_EQ(0, first.load());
  ASSERT_EQ(0, second.load());
  EXPECT_EQ(first.store(), second.store());
  ASSERT_EQ(0, second.load());  // taken again: still the same
  EXPECT_EQ(first.store(), second.store());

  unsetenv(KELMO_CA_FILE_VARIABLE);
  TlsTrust systemOnly;
  ASSERT_EQ(0, systemOnly.load());
  EXPECT_NE(first.store(), systemOnly.store());
}

TEST_F(TlsTrustTest, AFileThatCannotBeReadIsTriedAgainNextTime) {
  TestCerts certs;
  const std::string later = certs.ca_file() + ".later";
  setenv(KELMO_CA_FILE_VARIABLE, later.c_str(), 1);
  TlsTrust trust;
  EXPECT_EQ(-1, trust.load());
  EXPECT_NE(nullptr, trust.store());  // the system's roots still stand
  EXPECT_NE(std::string::npos, log.text().find("Cannot read the trusted roots in " + later));
  std::filesystem::copy_file(certs.ca_file(), later);
  EXPECT_EQ(0, trust.load());
}

}  // namespace
