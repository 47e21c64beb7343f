#include "Restriction.h"

#include <algorithm>
#include <cctype>

#include "ItemFields.h"
#include "outlook/dispids.h"

namespace kt::outlookhost {

namespace {

constexpr long kFuzzyLevelMask = 0xFFFF;
constexpr long kFullString = 0;
constexpr long kSubstring = 1;
constexpr long kPrefix = 2;
constexpr long kIgnoreCase = 0x10000;

std::string Folded(const std::string& text) {
  std::string folded = text;
  std::transform(folded.begin(), folded.end(), folded.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return folded;
}

bool PropertyMet(long relation, const std::string& have, const std::string& want) {
  // Text properties compare without regard to case, as a store's tables do.
  const int order = Folded(have).compare(Folded(want));
  switch (relation) {
    case 0:
      return order < 0;
    case 1:
      return order <= 0;
    case 2:
      return order > 0;
    case 3:
      return order >= 0;
    case 4:
      return order == 0;
    case 5:
      return order != 0;
    default:
      return false;
  }
}

bool ContentMet(long fuzzy, const std::string& have, const std::string& want) {
  const bool ignoreCase = (fuzzy & kIgnoreCase) != 0;
  const std::string h = ignoreCase ? Folded(have) : have;
  const std::string w = ignoreCase ? Folded(want) : want;
  switch (fuzzy & kFuzzyLevelMask) {
    case kFullString:
      return h == w;
    case kSubstring:
      return h.find(w) != std::string::npos;
    case kPrefix:
      return h.compare(0, w.size(), w) == 0;
    default:
      return false;
  }
}

}  // namespace

bool IsRestrictionType(long type) {
  return type == kResAnd || type == kResOr || type == kResContent || type == kResProperty;
}

bool PropertyText(const ItemRecord& item, long tag, const std::string& storeId, std::string* text) {
  if (tag == kt::outlook::kPrEntryId) {
    *text = item.entryId;
    return !text->empty();
  }
  if (tag == kt::outlook::kPrStoreEntryId) {
    *text = storeId;
    return true;
  }
  const ItemField* field = FindFieldByTag(tag);
  if (!field || (field->kinds & KindOfClass(item.messageClass)) == 0) return false;
  auto it = item.fields.find(field->name);
  if (it == item.fields.end() || it->second.empty()) return false;
  *text = it->second;
  return true;
}

bool Matches(const RestrictionNode& node, const ItemRecord& item, const std::string& storeId) {
  switch (node.type) {
    case kResAnd:
      return std::all_of(node.children.begin(), node.children.end(),
                         [&](const auto& child) { return Matches(*child, item, storeId); });
    case kResOr:
      return std::any_of(node.children.begin(), node.children.end(),
                         [&](const auto& child) { return Matches(*child, item, storeId); });
    case kResContent:
    case kResProperty: {
      std::string have;
      if (!PropertyText(item, node.tag, storeId, &have)) return false;
      return node.type == kResContent ? ContentMet(node.relation, have, node.value)
                                      : PropertyMet(node.relation, have, node.value);
    }
    default:
      return false;
  }
}

}  // namespace kt::outlookhost
