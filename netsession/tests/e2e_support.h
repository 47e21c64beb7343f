// End-to-end tests: the real library (TLS, reactor, dispatcher) against the
// rig's ejabberd and the service simulator kqvsim, checking the records the
// callback receives. The rig is read from KT_RIG_ENV (tests/rig/rig_env.h);
// its test CA becomes the library's extra trusted root.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <string>

#include "rig_env.h"
#include "test_session.h"

namespace e2e {

// The reseller id every e2e.conf account has.
constexpr int kReseller = 77;

inline bool load_rig(ktrig::RigEnv& rig) {
  std::string error;
  if (!ktrig::load(rig, &error)) {
    ADD_FAILURE() << "no test rig: " << error;
    return false;
  }
  setenv(KELMO_CA_FILE_VARIABLE, rig.ca_file.c_str(), 1);
  return true;
}

// A session on the rig's TLS port.
inline std::unique_ptr<TestSession> make_session(const ktrig::RigEnv& rig) {
  auto session = std::make_unique<TestSession>();
  session->SetServerInfo(PROXY_DIRECT, rig.domain.c_str(), rig.tls_port, "", 0, 0, 0);
  return session;
}

// Logs in and waits for the log-in sequence to end in the version record;
// false (with the records seen) when it does not.
inline ::testing::AssertionResult log_in(TestSession& session, const ktrig::Account& account) {
  if (account.user.empty()) return ::testing::AssertionFailure() << "account missing from the rig";
  if (session.Login(account.user.c_str(), account.password.c_str(), kReseller) != 0) {
    return ::testing::AssertionFailure() << "Login refused";
  }
  if (!session.wait_state(KTSTATUS_VERSIONINFO, KTSTATUS_OK)) {
    auto failure = ::testing::AssertionFailure() << "no version record; records:";
    for (const Record& r : session.records()) failure << " " << r;
    return failure;
  }
  return ::testing::AssertionSuccess();
}

// The index of the first record that matches, or -1.
inline int find(TestSession& session, const Record& wanted) {
  const std::vector<Record> all = session.records();
  const auto it = std::find(all.begin(), all.end(), wanted);
  return it == all.end() ? -1 : static_cast<int>(it - all.begin());
}

// Waits for a record with these values among those from index `from` on.
inline ::testing::AssertionResult wait_record(TestSession& session, const Record& wanted, size_t from = 0) {
  if (session.wait_for(
          [&](const KTMESSAGE_STATUS& r) {
            return r.CallState == wanted.state && r.CallStatus == wanted.status && r.LegID == wanted.leg;
          },
          kTestPatience, from)) {
    return ::testing::AssertionSuccess();
  }
  auto failure = ::testing::AssertionFailure() << "no record " << wanted << "; records:";
  for (const Record& r : session.records()) failure << " " << r;
  return failure;
}

}  // namespace e2e
