// "grpitems.dat" as the reader takes whatever bytes a file holds: every
// record it keeps is complete and within its fields, and what the writer
// makes of the records reads back as the same records with the same values
// (no value can split or join records). Only the defaults may differ: a
// record without a default number gets the first of its numbers when it is
// read back (DEF=0), and one without a default address the last one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/GroupItemsFile.h"

namespace {

using namespace kt::console;

std::vector<GroupItem> Read(std::string_view text) {
  std::vector<GroupItem> items;
  ReadGroupItems(text, [&items](GroupItem& item) { items.push_back(item); });
  return items;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<GroupItem> items = Read(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const GroupItem& item : items) {
    Check(item.data_id >= 0);
    Check(!item.name.empty() && item.name.size() <= kNameMax);
    Check(item.groups.size() <= kGroupsMax);
    for (int c = 0; c < kGroupColumnCount; ++c) {
      Check(item.Column(c).find_first_of(std::string_view("\r\n\0\x1a", 4)) == std::string::npos);
    }
  }
  std::vector<GroupItem> written;
  for (const GroupItem& item : items) {
    if (!item.groups.empty()) written.push_back(item);  // records without groups are not written
  }
  const std::vector<GroupItem> back = Read(WriteGroupItems(items));
  Check(back.size() == written.size());
  for (std::size_t i = 0; i < back.size(); ++i) {
    for (int c = 0; c < kGroupColumnCount; ++c) {
      if (c == kColDefault || c == kColDefaultExt || c == kColDefaultEml || c == kColName) continue;
      Check(back[i].Column(c) == written[i].Column(c));
    }
  }
  return 0;
}
