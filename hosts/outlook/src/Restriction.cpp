/*
 * Turns a restriction tree into an ItemFilter. FilterBuilder walks the tree depth first and
 * appends SQL text to one string. For each `?` it writes, it adds the matching value to a list in
 * the same order, so the two stay in step. AND and OR nodes become parenthesised joins of their
 * children, and leaves compare the entry id column, the bound store id or a row of the fields
 * table. Anything it cannot express becomes the constant 0. PropertyText reads the same properties
 * from an item held in memory, by the same tag rules.
 */
#include "Restriction.h"

#include "ItemFields.h"
#include "outlook/dispids.h"

namespace kt::outlookhost {

namespace {

// A content relation packs the fuzzy level in its low 16 bits and flags above them; 0x10001, for
// one, is a substring match that ignores case.
constexpr long kFuzzyLevelMask = 0xFFFF;
constexpr long kFullString = 0;
constexpr long kSubstring = 1;
constexpr long kPrefix = 2;
constexpr long kIgnoreCase = 0x10000;

// The SQL operator of a property relation; null for an unknown one.
const char* RelationOperator(long relation) {
  switch (relation) {
    case 0:
      return "<";
    case 1:
      return "<=";
    case 2:
      return ">";
    case 3:
      return ">=";
    case 4:
      return "=";
    case 5:
      return "<>";
    default:
      return nullptr;
  }
}

class FilterBuilder {
 public:
  explicit FilterBuilder(const std::string& storeId) : store_id_(storeId) {}

  void Add(const RestrictionNode& node) {
    switch (node.type) {
      case kResAnd:
      case kResOr:
        if (node.children.empty()) {
          // An empty AND is met by every item and an empty OR by none, written as the constants 1
          // and 0.
          Sql(node.type == kResAnd ? "1" : "0");
          return;
        }
        Sql("(");
        for (std::size_t i = 0; i < node.children.size(); ++i) {
          if (i > 0) Sql(node.type == kResAnd ? " AND " : " OR ");
          Add(*node.children[i]);
        }
        Sql(")");
        return;
      case kResContent:
      case kResProperty:
        Leaf(node);
        return;
      default:
        Sql("0");
        return;
    }
  }

  // Moves the filter out, so call it once, after Add.
  ItemFilter Take() { return std::move(filter_); }

 private:
  void Sql(const char* text) { filter_.sql += text; }
  void Value(std::string value) {
    filter_.sql += "?";
    filter_.values.emplace_back(std::move(value));
  }
  void Value(std::int64_t value) {
    filter_.sql += "?";
    filter_.values.emplace_back(value);
  }

  // `have` (a column or a bound value, written by `subject`) against the leaf's value.
  template <class Subject>
  void Compare(const RestrictionNode& node, Subject subject) {
    if (node.type == kResProperty) {
      const char* op = RelationOperator(node.relation);
      // An unknown relation makes only this leaf unmet instead of spoiling the whole query.
      if (!op) return Sql("0");
      subject();
      Sql(" COLLATE NOCASE ");
      Sql(op);
      Sql(" ");
      return Value(node.value);
    }
    const bool ignoreCase = (node.relation & kIgnoreCase) != 0;
    const char* collate = ignoreCase ? " COLLATE NOCASE" : " COLLATE BINARY";
    switch (node.relation & kFuzzyLevelMask) {
      case kFullString:
        subject();
        Sql(collate);
        Sql(" = ");
        return Value(node.value);
      case kSubstring:
        // instr, not LIKE: the value's % and _ stay plain characters.
        Sql(ignoreCase ? "instr(lower(" : "instr((");
        subject();
        Sql(ignoreCase ? "), lower(" : "), (");
        Value(node.value);
        return Sql(")) > 0");
      case kPrefix:
        // Compares the first length(value) characters of the subject with the value, binding the
        // value twice, so this leaf adds two entries to values.
        Sql("substr(");
        subject();
        Sql(", 1, length(");
        Value(node.value);
        Sql("))");
        Sql(collate);
        Sql(" = ");
        return Value(node.value);
      default:
        return Sql("0");
    }
  }

  void Leaf(const RestrictionNode& node) {
    if (node.tag == kt::outlook::kPrEntryId) {
      return Compare(node, [this] { Sql("items.entry_id"); });
    }
    if (node.tag == kt::outlook::kPrStoreEntryId) {
      // The store id is bound as a value, so this leaf gives the same answer for every item: all
      // match or none do.
      return Compare(node, [this] { Value(store_id_); });
    }
    const ItemField* field = FindFieldByTag(node.tag);
    if (!field) return Sql("0");
    // The item must be of a kind that has the field, and have it (the store keeps no empty field).
    Sql("((item_kind(items.message_class) & ");
    Value(static_cast<std::int64_t>(field->kinds));
    Sql(") <> 0 AND EXISTS (SELECT 1 FROM fields WHERE fields.item = items.id AND fields.name = ");
    Value(std::string(field->name));
    Sql(" AND ");
    Compare(node, [this] { Sql("fields.value"); });
    Sql("))");
  }

  // A reference: the builder must not outlive the string it was given, which FilterOf keeps in
  // scope.
  const std::string& store_id_;
  ItemFilter filter_;
};

}  // namespace

bool IsRestrictionType(long type) {
  return type == kResAnd || type == kResOr || type == kResContent || type == kResProperty;
}

ItemFilter FilterOf(const RestrictionNode& node, const std::string& storeId) {
  FilterBuilder builder(storeId);
  builder.Add(node);
  return builder.Take();
}

bool PropertyText(const ItemRecord& item, long tag, const std::string& storeId, std::string* text) {
  if (tag == kt::outlook::kPrEntryId) {
    *text = item.entryId;
    // An empty entry id counts as no property.
    return !text->empty();
  }
  if (tag == kt::outlook::kPrStoreEntryId) {
    *text = storeId;
    return true;
  }
  const ItemField* field = FindFieldByTag(tag);
  // As in the filter, a field the item's kind lacks, or an empty one, is treated as absent.
  if (!field || (field->kinds & KindOfClass(item.messageClass)) == 0) return false;
  auto it = item.fields.find(field->name);
  if (it == item.fields.end() || it->second.empty()) return false;
  *text = it->second;
  return true;
}

}  // namespace kt::outlookhost
