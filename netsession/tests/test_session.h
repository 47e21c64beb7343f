// A session object for tests: it keeps every record its callback receives,
// and waits for them with a real-time limit (a broken test, not a timing:
// generous, since heavy load alone must fail no test).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "HandlerFactory.h"
#include "kelmo/KelmoMessage.h"

struct Record {
  int state;
  int status;
  int leg;
};

inline bool operator==(const Record& a, const Record& b) {
  return a.state == b.state && a.status == b.status && a.leg == b.leg;
}

inline std::ostream& operator<<(std::ostream& out, const Record& r) {
  return out << "{" << r.state << "," << r.status << "," << r.leg << "}";
}

// The records of a complete log-in: connection, stream, digest accepted,
// account accepted, versions.
inline const std::vector<Record> kLogInRecords = {
    {KTSTATUS_IPCONNECTION, KTSTATUS_OK, -1}, {KTSTATUS_JCONNECTION, KTSTATUS_OK, -1},
    {KTSTATUS_JAUTH, KTSTATUS_OK, -1},        {KTSTATUS_BAUTH, KTSTATUS_OK, -1},
    {KTSTATUS_VERSIONINFO, KTSTATUS_OK, 0},
};

// How long the tests' waits last before they fail.
inline constexpr std::chrono::milliseconds kTestPatience = std::chrono::seconds(120);

class TestSession : public KelmoMessage {
 public:
  explicit TestSession(HandlerFactory* factory = nullptr) {
    if (factory != nullptr) set_handler_factory(factory);
  }
  // No callback may reach the subclass once it is gone.
  ~TestSession() override { Logout(); }

  void USER_CALLBACK(KTMESSAGE_STATUS* status) override {
    std::unique_ptr<KTMESSAGE_STATUS> owned(status);
    if (onRecord) onRecord(*owned);
    std::lock_guard<std::mutex> g(m_);
    records_.push_back(std::move(owned));
    changed_.notify_all();
  }

  // Waits until at least n records arrived; false after the limit.
  bool wait_records(size_t n, std::chrono::milliseconds limit = kTestPatience) {
    std::unique_lock<std::mutex> g(m_);
    return changed_.wait_for(g, limit, [&] { return records_.size() >= n; });
  }
  // Waits for a record that matches, among those from index `from` on.
  bool wait_for(const std::function<bool(const KTMESSAGE_STATUS&)>& match,
                std::chrono::milliseconds limit = kTestPatience, size_t from = 0) {
    std::unique_lock<std::mutex> g(m_);
    return changed_.wait_for(g, limit, [&] {
      for (size_t i = from; i < records_.size(); ++i) {
        if (match(*records_[i])) return true;
      }
      return false;
    });
  }
  // Waits until `done` holds for the records from index `from` on.
  bool wait_until(const std::function<bool(const std::vector<Record>&)>& done,
                  std::chrono::milliseconds limit = kTestPatience, size_t from = 0) {
    std::unique_lock<std::mutex> g(m_);
    return changed_.wait_for(g, limit, [&] {
      std::vector<Record> seen;
      for (size_t i = from; i < records_.size(); ++i) {
        seen.push_back({records_[i]->CallState, records_[i]->CallStatus, records_[i]->LegID});
      }
      return done(seen);
    });
  }
  bool wait_state(int state, int status, std::chrono::milliseconds limit = kTestPatience) {
    return wait_for([&](const KTMESSAGE_STATUS& r) { return r.CallState == state && r.CallStatus == status; },
                    limit);
  }

  std::vector<Record> records() {
    std::lock_guard<std::mutex> g(m_);
    std::vector<Record> out;
    for (const auto& r : records_) out.push_back({r->CallState, r->CallStatus, r->LegID});
    return out;
  }
  // A copy of record i.
  KTMESSAGE_STATUS record(size_t i) {
    std::lock_guard<std::mutex> g(m_);
    return *records_.at(i);
  }
  size_t count() {
    std::lock_guard<std::mutex> g(m_);
    return records_.size();
  }
  void clear() {
    std::lock_guard<std::mutex> g(m_);
    records_.clear();
  }

  // Runs on the dispatcher thread for each record, before it is kept.
  std::function<void(const KTMESSAGE_STATUS&)> onRecord;

 private:
  std::mutex m_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<KTMESSAGE_STATUS>> records_;
};
