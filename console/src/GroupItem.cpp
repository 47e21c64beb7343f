/*
 * Holds the per-record rules that group items share: cleaning stored values, reading a column as
 * text, testing group membership and normalising phone numbers. Sanitize and CleanValue bound each
 * field to its maximum and strip line-breaking bytes. IsStorableNumber decides what counts as a
 * keepable number, and DefaultType and ResolveStoredDefault build on it to map the default number
 * to and from its position among the record's numbers.
 */
#include "console/GroupItem.h"

#include <algorithm>

#include "client/ModeratorInfo.h"
#include "client/Validation.h"
#include "console/StoredText.h"

namespace kt::console {

using kt::client::kValid;

// Cuts first, then swaps CR, LF, NUL and 0x1A for blanks one for one, so the length stays within
// max and a value cannot break a line.
void CleanValue(std::string& value, std::size_t max) {
  CutStoredText(value, max);
  for (char& c : value) {
    if (c == '\r' || c == '\n' || c == '\0' || c == '\x1a') c = ' ';
  }
}

std::string SanitizeValue(std::string_view value, std::size_t max) {
  std::string out(value.substr(0, max + 1));  // the byte past the cut shows a character it would split
  CleanValue(out, max);
  return out;
}

std::string GroupItem::Column(int column) const {
  switch (column) {
    case kColName:
      return name;
    case kColCompany:
      return company;
    case kColDefault:
      return def;
    case kColWork1:
      return work1;
    case kColWork2:
      return work2;
    case kColHome:
      return home;
    case kColMobile:
      return mobile;
    case kColOther:
      return other;
    case kColGroups:
      return groups;
    case kColDataId:
      return std::to_string(data_id);
    case kColWork1Ext:
      return work1ext;
    case kColWork2Ext:
      return work2ext;
    case kColOtherExt:
      return otherext;
    case kColDefaultExt:
      return defext;
    case kColDefaultEml:
      return defeml;
    case kColEmail1:
      return email1;
    case kColEmail2:
      return email2;
    case kColEmail3:
      return email3;
    // An unknown column reads as empty, not as an error.
    default:
      return {};
  }
}

void GroupItem::Sanitize() {
  for (std::string* text : {&name, &company, &defeml, &email1, &email2, &email3}) CleanValue(*text, kNameMax);
  for (std::string* number : {&def, &work1, &work2, &home, &mobile, &other}) CleanValue(*number, kNumberMax);
  CleanValue(groups, kGroupsMax);
  const struct {
    const std::string& number;
    std::string& extension;
  } pairs[] = {{def, defext}, {work1, work1ext}, {work2, work2ext}, {other, otherext}};
  // Mobile and home carry no extension; an extension whose number is empty is dropped.
  for (const auto& p : pairs) {
    if (p.number.empty()) p.extension.clear();
    CleanValue(p.extension, kExtensionMax);
  }
}

// Entries must match exactly, with no trimming: "Ops,Sales" holds "Sales", but "Ops, Sales" does
// not. Empty groups hold only an empty name.
bool IsGroupInList(std::string_view name, std::string_view groups) {
  while (true) {
    const std::size_t comma = groups.find(',');
    if (groups.substr(0, comma) == name) return true;
    if (comma == std::string_view::npos) return false;
    groups.remove_prefix(comma + 1);
  }
}

bool IsStorableNumber(std::string& number) {
  // Ten digits are a normalised number already: the form this client writes
  // (the check below may itself make ten digits that start with 1, and would
  // refuse them when they are read back).
  if (number.size() == 10 &&
      std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return true;
  }
  // Validation runs on a copy, so a refused number is left as it was.
  std::string probe = number;
  const int result = kt::client::ValidatePhoneNumber(probe);
  if (result == kValid) {
    number = probe;
    return true;
  }
  if (result != kt::client::kIntlNotAllowed && result != kt::client::kTollFreeNotAllowed) return false;
  // A number of a kind this account may not dial: the same normalisation.
  std::string digits;
  // Keeps the digits only: "(800) 555-0100" becomes "8005550100".
  for (char c : number) {
    if (c >= '0' && c <= '9') digits += c;
  }
  kt::client::StripLeadingOne(digits);
  number = digits;
  return true;
}

kt::client::ModeratorNumbers NumbersOf(const GroupItem& item) {
  return {item.work1,  item.work1ext, item.work2, item.work2ext,
          item.mobile, item.home,     item.other, item.otherext};
}

void ResolveStoredDefault(int& index, const GroupItem& item, std::string& number, std::string& extension) {
  kt::client::ResolveDefaultNumber(index, NumbersOf(item), number, extension, IsStorableNumber);
}

// Returns 1 to 5 for the first of work1, work2, mobile, home and other that equals the normalised
// default, and 0 when none does or the default cannot be stored.
int DefaultType(const GroupItem& item) {
  std::string def = item.def;
  if (!IsStorableNumber(def)) return 0;
  const std::string* numbers[] = {&item.work1, &item.work2, &item.mobile, &item.home, &item.other};
  for (int i = 0; i < 5; ++i) {
    if (*numbers[i] == def) return i + 1;
  }
  return 0;
}

}  // namespace kt::console
