// The ACT! host's database file: a record whose writing fails leaves nothing
// behind that would refuse the next one.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "act_host/store.h"
#include "kt_test_root.h"

namespace {

using kt::act_host::RecordType;
using kt::act_host::Store;

class ActStoreTest : public KtTestRoot {};

TEST_F(ActStoreTest, AFailedAddLeavesNothingBehind) {
  const std::string path = (root_ / "act.sqlite").string();
  std::string error;
  auto store = Store::Open(path, &error);
  ASSERT_TRUE(store) << error;
  // Another connection makes the record's second write fail once.
  sqlite3* other = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &other));
  const auto exec = [&](const char* sql) { return sqlite3_exec(other, sql, nullptr, nullptr, nullptr); };
  ASSERT_EQ(SQLITE_OK,
            exec("CREATE TRIGGER refuse BEFORE UPDATE ON records BEGIN SELECT RAISE(ABORT, 'no'); END;"));
  EXPECT_EQ("", store->Add(RecordType::kContact));
  EXPECT_NE("", store->LastError());
  ASSERT_EQ(SQLITE_OK, exec("DROP TRIGGER refuse"));
  sqlite3_close(other);

  const std::string id = store->Add(RecordType::kContact);
  EXPECT_EQ(12u, id.size());
  EXPECT_EQ(std::vector<std::string>{id}, store->Ids(RecordType::kContact));
}

}  // namespace
