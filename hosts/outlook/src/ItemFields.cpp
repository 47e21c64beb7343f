/*
 * Holds the one table of item fields and the text helpers around it. Lookups by name or by MAPI
 * tag walk the table in order. KindOfClass maps a message class onto the kind bits that each
 * field's `kinds` mask is tested against. The recipient and date helpers turn the text kept in an
 * item record's fields to and from the values the automation objects hand out. The table is built
 * once and never changed afterwards, so pointers into it stay valid for the rest of the run.
 */
#include "ItemFields.h"

#include <cstdint>
#include <cstdio>

#include "outlook/dispids.h"
#include "win32/variant.h"

namespace kt::outlookhost {

namespace {
namespace d = kt::outlook::dispid;

// The 8-bit string tag of a property id.
constexpr long Str(long id) { return static_cast<long>((static_cast<unsigned long>(id) << 16) | 0x001E); }

// Every kind bit except the contact bit, so Subject is a member of mail, journal, appointment and
// other items but not of contacts.
constexpr unsigned kNotContact = kJournalKind | kMailKind | kAppointmentKind | kOtherKind;
}  // namespace

// A function-local static, filled on the first call; Item objects and the utility objects capture
// pointers and references to its entries, which stay valid only because the vector is never
// changed afterwards.
const std::vector<ItemField>& ItemFields() {
  // Entries with dispid 0 (the Smtp addresses, RTFBody) are reachable only by name or tag, and
  // entries with tag 0 (Type, Start, End, Duration, BodyFormat) only by name or dispid;
  // Str(0x0037) for Subject, for example, gives the tag 0x0037001E.
  static const std::vector<ItemField> fields = {
      {"FullName", d::kFullName, kt::outlook::kPrDisplayName, FieldType::kText, kContactKind},
      {"FirstName", 0x3A06, kt::outlook::kPrGivenName, FieldType::kText, kContactKind},
      {"LastName", 0x3A11, kt::outlook::kPrSurname, FieldType::kText, kContactKind},
      {"CompanyName", d::kCompanyName, kt::outlook::kPrCompanyName, FieldType::kText, kContactKind},
      {"BusinessTelephoneNumber", d::kBusinessTelephoneNumber, Str(0x3A08), FieldType::kText, kContactKind},
      {"Business2TelephoneNumber", d::kBusiness2TelephoneNumber, Str(0x3A1B), FieldType::kText, kContactKind},
      {"MobileTelephoneNumber", d::kMobileTelephoneNumber, Str(0x3A1C), FieldType::kText, kContactKind},
      {"HomeTelephoneNumber", d::kHomeTelephoneNumber, Str(0x3A09), FieldType::kText, kContactKind},
      {"OtherTelephoneNumber", d::kOtherTelephoneNumber, Str(0x3A1F), FieldType::kText, kContactKind},
      {"PrimaryTelephoneNumber", d::kPrimaryTelephoneNumber, Str(0x3A1A), FieldType::kText, kContactKind},
      {"CompanyMainTelephoneNumber", d::kCompanyMainTelephoneNumber, Str(0x3A57), FieldType::kText,
       kContactKind},
      {"CarTelephoneNumber", d::kCarTelephoneNumber, Str(0x3A1E), FieldType::kText, kContactKind},
      {"PagerNumber", d::kPagerNumber, Str(0x3A21), FieldType::kText, kContactKind},
      {"Home2TelephoneNumber", d::kHome2TelephoneNumber, Str(0x3A2F), FieldType::kText, kContactKind},
      // A contact's e-mail addresses and their types are named properties of
      // the address property set; their tags are their named ids shifted up.
      {"Email1Address", 0x8083, Str(0x8083), FieldType::kText, kContactKind},
      {"Email1AddressType", 0x8082, Str(0x8082), FieldType::kText, kContactKind},
      {"Email1SmtpAddress", 0, kt::outlook::kPrEmail1Named, FieldType::kText, kContactKind},
      {"Email2Address", 0x8093, Str(0x8093), FieldType::kText, kContactKind},
      {"Email2AddressType", 0x8092, Str(0x8092), FieldType::kText, kContactKind},
      {"Email2SmtpAddress", 0, kt::outlook::kPrEmail2Named, FieldType::kText, kContactKind},
      {"Email3Address", 0x80A3, Str(0x80A3), FieldType::kText, kContactKind},
      {"Email3AddressType", 0x80A2, Str(0x80A2), FieldType::kText, kContactKind},
      {"Email3SmtpAddress", 0, kt::outlook::kPrEmail3Named, FieldType::kText, kContactKind},
      {"Type", d::kType, 0, FieldType::kText, kJournalKind},
      {"Start", d::kStart, 0, FieldType::kDate, kJournalKind | kAppointmentKind},
      {"End", d::kEnd, 0, FieldType::kDate, kJournalKind | kAppointmentKind},
      {"Duration", d::kDuration, 0, FieldType::kLong, kJournalKind | kAppointmentKind},
      {"To", d::kTo, Str(0x0E04), FieldType::kText, kMailKind},
      {"SenderName", 0x0C1A, Str(0x0C1A), FieldType::kText, kMailKind},
      {"SenderEmailAddress", 0x0C1F, Str(0x0C1F), FieldType::kText, kMailKind},
      {"SenderEmailType", d::kSenderEmailType, Str(0x0C1E), FieldType::kText, kMailKind},
      {"Subject", d::kSubject, Str(0x0037), FieldType::kText, kNotContact},
      {"Body", d::kBody, Str(0x1000), FieldType::kText, kAnyKind},
      {"HTMLBody", d::kHTMLBody, Str(0x1013), FieldType::kText, kMailKind},
      {"BodyFormat", d::kBodyFormat, 0, FieldType::kLong, kMailKind},
      {"RTFBody", 0, Str(0x1009), FieldType::kText, kMailKind},
  };
  return fields;
}

// Exact, case-sensitive comparison in table order; null for a name that is not in the table.
const ItemField* FindField(std::string_view name) {
  for (const ItemField& field : ItemFields()) {
    if (name == field.name) return &field;
  }
  return nullptr;
}

const ItemField* FindFieldByTag(long tag) {
  // Tags are 32-bit: a named property's tag (0x8...) may come as a negative LONG.
  const auto wanted = static_cast<std::uint32_t>(tag);
  // Zero is refused because every field without a tag stores 0, and the walk below would otherwise
  // answer the first of them.
  if (wanted == 0) return nullptr;
  for (const ItemField& field : ItemFields()) {
    // Both sides are compared as unsigned 32-bit, so a tag that arrives negative still matches its
    // entry.
    if (static_cast<std::uint32_t>(field.tag) == wanted) return &field;
  }
  return nullptr;
}

bool FieldValueAllowed(const ItemField& field, const std::string& value) {
  // Only BodyFormat is restricted; any other field takes any value. The check compares decimal
  // text, so the caller passes std::to_string of the number, as Item::Put does.
  if (field.dispid != d::kBodyFormat) return true;
  return value == std::to_string(kt::outlook::olFormatPlain) ||
         value == std::to_string(kt::outlook::olFormatHTML) ||
         value == std::to_string(kt::outlook::olFormatRichText);
}

namespace {
std::string_view Trimmed(std::string_view text) {
  // Only spaces and tabs are trimmed: "  ab \t" gives first 2 and last 3, so the length is 2 and
  // the result is "ab"; all-blank or empty text gives an empty view.
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}
}  // namespace

Recipient RecipientFromText(std::string_view text) {
  text = Trimmed(text);
  // The last '<' is used, so "A <b> <c>" yields the name "A <b>" and the address "c".
  const std::size_t open = text.rfind('<');
  if (!text.empty() && text.back() == '>' && open != std::string_view::npos) {
    Recipient recipient{std::string(Trimmed(text.substr(0, open))),
                        std::string(Trimmed(text.substr(open + 1, text.size() - open - 2)))};
    // "<a@x>" has no name part, so both name and address become "a@x".
    if (recipient.name.empty()) recipient.name = recipient.address;
    return recipient;
  }
  // Without the bracket form, the trimmed text is both name and address; empty input gives a
  // recipient with two empty strings.
  return {std::string(text), std::string(text)};
}

std::vector<Recipient> RecipientsFromLine(std::string_view line) {
  std::vector<Recipient> recipients;
  while (!line.empty()) {
    // Example: "Ann <a@x>; ; b@y" gives two recipients, since the blank middle part is skipped; a
    // trailing ';' leaves the line empty and ends the loop.
    const std::size_t end = line.find(';');
    const std::string_view part = Trimmed(line.substr(0, end));
    if (!part.empty()) recipients.push_back(RecipientFromText(part));
    if (end == std::string_view::npos) break;
    line.remove_prefix(end + 1);
  }
  return recipients;
}

ItemKind KindOfClass(std::string_view messageClass) {
  // substr clips to the class's length, so a class shorter than the prefix simply fails to match.
  auto starts = [&](std::string_view prefix) { return messageClass.substr(0, prefix.size()) == prefix; };
  // Matching is by prefix, so "IPM.Note.Custom" counts as mail; an empty or unrecognised class
  // falls through to kOtherKind.
  if (starts("IPM.Contact")) return kContactKind;
  if (starts("IPM.Activity")) return kJournalKind;
  if (starts("IPM.Note")) return kMailKind;
  if (starts("IPM.Appointment")) return kAppointmentKind;
  return kOtherKind;
}

std::string DateText(double date) {
  SYSTEMTIME t{};
  // An unconvertible date gives empty text, which Item::Put reports as DISP_E_OVERFLOW.
  if (!VariantTimeToSystemTime(date, &t)) return {};
  char text[64];
  // Zero-padded parts keep the form that ParseDateText reads back.
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond);
  return text;
}

bool ParseDateText(const std::string& text, double* date) {
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char rest = 0;
  // The trailing %c catches extra characters: sscanf then returns 7 and the text is refused. Fewer
  // than six parts also fail. Widths cap each part but do not require leading zeros, so
  // single-digit parts are accepted.
  if (std::sscanf(text.c_str(), "%4u-%2u-%2u %2u:%2u:%2u%c", &year, &month, &day, &hour, &minute, &second,
                  &rest) != 6) {
    return false;
  }
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(year);
  t.wMonth = static_cast<WORD>(month);
  t.wDay = static_cast<WORD>(day);
  t.wHour = static_cast<WORD>(hour);
  t.wMinute = static_cast<WORD>(minute);
  t.wSecond = static_cast<WORD>(second);
  // Range checks are left to SystemTimeToVariantTime; when it returns zero, the result is false.
  return SystemTimeToVariantTime(&t, date) != 0;
}

}  // namespace kt::outlookhost
