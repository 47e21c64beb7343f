/*
 * Pins the byte layout of QV_COPYDATA_COMMAND, how QvReadCopyData turns sent bytes into one, and
 * the name of the shared memory block built from the instance GUID. The layout test fills each
 * field and reads it back at a fixed byte offset. The reading test gives QvReadCopyData a record
 * cut short, then one too long with no NUL byte in it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "qvshared/QvContracts.h"

namespace {

// Reads a little-endian int32 at `offset` of raw bytes.
std::int32_t Int32At(const unsigned char* bytes, std::size_t offset) {
  // The high byte is widened to unsigned before the shift by 24, because an int shifted into its
  // sign bit would overflow for bytes of 0x80 and up. For example, bytes 14 00 00 00 give 20.
  return static_cast<std::int32_t>(bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
                                   static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

TEST(QvContractsTest, TheRecordPutsEveryFieldAtItsByte) {
  QV_COPYDATA_COMMAND record = QvReadCopyData(nullptr, 0);
  record.cmdtype = CMD_START_SESSION;
  // Twenty characters fill the 21-byte phone field, so the NUL lands on its last byte.
  std::strcpy(record.phone, "55512345678901234567");
  std::strcpy(record.eid, "00000000A1B2");
  std::strcpy(record.sid, "00000000C3D4");
  record.autodialtype = QV_PHONE_MOBILE;
  record.source = WEB_BROWSER_INSPECTOR;
  std::strcpy(record.srcname, "http://example.com/team");
  const auto* bytes = reinterpret_cast<const unsigned char*>(&record);

  // The offsets below add up to this size: cmdtype 0 to 3, phone 4 to 24, eid 25 to 280, sid 281
  // to 795, the two ints at 796 and 800, and srcname from 804 for 2084 bytes, which makes 2888.
  EXPECT_EQ(2888u, QV_COPYDATA_SIZE);
  EXPECT_EQ(804u, QV_COPYDATA_SHORT_SIZE);
  EXPECT_EQ(20, Int32At(bytes, 0));
  EXPECT_STREQ("55512345678901234567", reinterpret_cast<const char*>(bytes + 4));
  EXPECT_EQ(0, bytes[4 + 20]);  // 20 characters and the NUL fill the field
  EXPECT_STREQ("00000000A1B2", reinterpret_cast<const char*>(bytes + 25));
  EXPECT_STREQ("00000000C3D4", reinterpret_cast<const char*>(bytes + 281));
  EXPECT_EQ(3, Int32At(bytes, 796));
  EXPECT_EQ(4, Int32At(bytes, 800));
  EXPECT_STREQ("http://example.com/team", reinterpret_cast<const char*>(bytes + 804));
  EXPECT_EQ(2084u, sizeof record.srcname);
}

TEST(QvContractsTest, AShortOrOverlongRecordReadsSafely) {
  // The add-in's 804 bytes: srcname reads as zero.
  std::vector<unsigned char> sent(QV_COPYDATA_SIZE, 'x');
  QV_COPYDATA_COMMAND shortened = QvReadCopyData(sent.data(), QV_COPYDATA_SHORT_SIZE);
  // Every byte sent is 'x', yet srcname must read as zero because only the first 804 bytes count.
  EXPECT_TRUE(
      std::all_of(std::begin(shortened.srcname), std::end(shortened.srcname), [](char c) { return c == 0; }));
  // Texts without their NUL end inside their fields; bytes past the record are ignored.
  sent.resize(QV_COPYDATA_SIZE + 100, 'y');
  // 2988 bytes with no NUL: each text is cut to its field size less one (eid 256, sid 515, srcname
  // 2084).
  QV_COPYDATA_COMMAND full = QvReadCopyData(sent.data(), sent.size());
  EXPECT_EQ(20u, std::strlen(full.phone));
  EXPECT_EQ(255u, std::strlen(full.eid));
  EXPECT_EQ(514u, std::strlen(full.sid));
  EXPECT_EQ(2083u, std::strlen(full.srcname));
}

TEST(QvContractsTest, TheBlockNameIsThePrefixAndTheLowerCaseGuid) {
  std::string guid = QV_INSTANCE_GUID;
  // Each char goes through unsigned char so that tolower never gets a negative value.
  std::transform(guid.begin(), guid.end(), guid.begin(), [](unsigned char c) { return std::tolower(c); });
  EXPECT_EQ(std::string(QV_INSTANCE_MAPPING_PREFIX) + guid, QV_INSTANCE_MAPPING_NAME);
  EXPECT_EQ("CInstanceChecker_MMF_{b84fe794-be42-4823-a22c-3099e0fd7baf}",
            std::string(QV_INSTANCE_MAPPING_NAME));
}

}  // namespace
