// A table restriction as the mail utility objects build it: a tree of AND and
// OR nodes over property leaves (compare a property with a value) and content
// leaves (find a text in a property), evaluated in memory against each item
// of the table's folder. Values are only ever compared as data.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ItemRecord.h"

namespace kt::outlookhost {

struct RestrictionNode {
  long type = 0;      // 0 AND, 1 OR, 3 content, 4 property (the MAPI kinds)
  long relation = 0;  // property: 0 <, 1 <=, 2 >, 3 >=, 4 =, 5 <>; content: fuzzy level and flags
  long tag = 0;       // the property tag a leaf reads
  std::string value;  // what a leaf compares with (UTF-8)
  std::vector<std::shared_ptr<RestrictionNode>> children;
};

inline constexpr long kResAnd = 0;
inline constexpr long kResOr = 1;
inline constexpr long kResContent = 3;
inline constexpr long kResProperty = 4;

bool IsRestrictionType(long type);
// True when the item meets the restriction. A leaf on a property the item
// does not have (or an unknown tag) is not met; an empty AND is met, an empty OR is not.
bool Matches(const RestrictionNode& node, const ItemRecord& item, const std::string& storeId);

// The value of a property of an item by its tag, as text: the fields by their
// tags, PR_ENTRYID and PR_STORE_ENTRYID as hex. False when the item has no such property.
bool PropertyText(const ItemRecord& item, long tag, const std::string& storeId, std::string* text);

}  // namespace kt::outlookhost
