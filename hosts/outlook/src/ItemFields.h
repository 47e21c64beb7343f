// The item fields the host knows: the name the script and the dump use, the
// dispatch id of the item's property (0 when it has none), the MAPI property
// tag the mail utility objects read it by (0 when none), its value kind and
// the item kinds that have it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ItemRecord.h"
#include "win32/dispatch.h"

namespace kt::outlookhost {

enum class FieldType { kText, kDate, kLong };

enum ItemKind : unsigned {
  kContactKind = 1,
  kJournalKind = 2,
  kMailKind = 4,
  kAppointmentKind = 8,
  kOtherKind = 16,
  kAnyKind = 31,
};

struct ItemField {
  const char* name;
  DISPID dispid;
  long tag;
  FieldType type;
  unsigned kinds;
};

// Every field, in the order the dump writes them.
const std::vector<ItemField>& ItemFields();
const ItemField* FindField(std::string_view name);
const ItemField* FindFieldByTag(long tag);

// The kind of an item by its message class ("IPM.Contact..." and so on).
ItemKind KindOfClass(std::string_view messageClass);

// False when the value is not one the field takes (a BodyFormat other than 1 to 3).
bool FieldValueAllowed(const ItemField& field, const std::string& value);

// A recipient written as "Name <address>", or as the address alone (which
// is then its name too); blanks around either part are dropped.
Recipient RecipientFromText(std::string_view text);
// The recipients of a To line: "Name <address>; address; ..."; empty parts are skipped.
std::vector<Recipient> RecipientsFromLine(std::string_view line);

// Dates are kept as "YYYY-MM-DD HH:MM:SS" (local time, as given).
std::string DateText(double date);
// False when the text is not such a date.
bool ParseDateText(const std::string& text, double* date);

}  // namespace kt::outlookhost
