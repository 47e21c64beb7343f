// A table restriction as the mail utility objects build it: a tree of AND and
// OR nodes over property leaves (compare a property with a value) and content
// leaves (find a text in a property), turned into one query of the store in
// which every value is a bound parameter: a value is only ever compared as
// data, whatever quotes, percent signs or SQL it holds.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ItemRecord.h"
#include "Store.h"

namespace kt::outlookhost {

struct RestrictionNode {
  long type = 0;      // 0 AND, 1 OR, 3 content, 4 property (the MAPI kinds)
  long relation = 0;  // property: 0 <, 1 <=, 2 >, 3 >=, 4 =, 5 <>; content: fuzzy level and flags
  long tag = 0;       // the property tag a leaf reads
  std::string value;  // what a leaf compares with (UTF-8)
  int depth = 0;      // 0 for a root
  std::vector<std::shared_ptr<RestrictionNode>> children;
};

inline constexpr long kResAnd = 0;
inline constexpr long kResOr = 1;
inline constexpr long kResContent = 3;
inline constexpr long kResProperty = 4;
// How deep a tree may grow below its root: deeper trees are refused rather
// than handed to the query.
inline constexpr int kMaxRestrictionDepth = 32;

bool IsRestrictionType(long type);

// The filter of the store's items that meet `node`. Text compares without
// regard to (ASCII) case, as a store's tables do; a content leaf without
// FL_IGNORECASE compares exactly. A leaf on a property the item does not have
// (or an unknown tag) is not met; an empty AND is met, an empty OR is not.
ItemFilter FilterOf(const RestrictionNode& node, const std::string& storeId);

// The value of a property of an item by its tag, as text: the fields by their
// tags, PR_ENTRYID and PR_STORE_ENTRYID as hex. False when the item has no such property.
bool PropertyText(const ItemRecord& item, long tag, const std::string& storeId, std::string* text);

}  // namespace kt::outlookhost
