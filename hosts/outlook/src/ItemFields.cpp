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

constexpr unsigned kNotContact = kJournalKind | kMailKind | kAppointmentKind | kOtherKind;
}  // namespace

const std::vector<ItemField>& ItemFields() {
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
      {"Email1Address", 0x8083, 0, FieldType::kText, kContactKind},
      {"Email1AddressType", 0x8082, 0, FieldType::kText, kContactKind},
      {"Email1SmtpAddress", 0, kt::outlook::kPrEmail1Named, FieldType::kText, kContactKind},
      {"Email2Address", 0x8093, 0, FieldType::kText, kContactKind},
      {"Email2AddressType", 0x8092, 0, FieldType::kText, kContactKind},
      {"Email2SmtpAddress", 0, kt::outlook::kPrEmail2Named, FieldType::kText, kContactKind},
      {"Email3Address", 0x80A3, 0, FieldType::kText, kContactKind},
      {"Email3AddressType", 0x80A2, 0, FieldType::kText, kContactKind},
      {"Email3SmtpAddress", 0, kt::outlook::kPrEmail3Named, FieldType::kText, kContactKind},
      {"Type", d::kType, 0, FieldType::kText, kJournalKind},
      {"Start", d::kStart, 0, FieldType::kDate, kJournalKind | kAppointmentKind},
      {"End", d::kEnd, 0, FieldType::kDate, kJournalKind | kAppointmentKind},
      {"Duration", d::kDuration, 0, FieldType::kLong, kJournalKind | kAppointmentKind},
      {"To", d::kTo, Str(0x0E04), FieldType::kText, kMailKind},
      {"SenderName", 0x0C1A, Str(0x0C1A), FieldType::kText, kMailKind},
      {"SenderEmailAddress", 0x0C1F, Str(0x0C1F), FieldType::kText, kMailKind},
      {"Subject", d::kSubject, Str(0x0037), FieldType::kText, kNotContact},
      {"Body", d::kBody, Str(0x1000), FieldType::kText, kAnyKind},
  };
  return fields;
}

const ItemField* FindField(std::string_view name) {
  for (const ItemField& field : ItemFields()) {
    if (name == field.name) return &field;
  }
  return nullptr;
}

const ItemField* FindFieldByTag(long tag) {
  // Tags are 32-bit: a named property's tag (0x8...) may come as a negative LONG.
  const auto wanted = static_cast<std::uint32_t>(tag);
  if (wanted == 0) return nullptr;
  for (const ItemField& field : ItemFields()) {
    if (static_cast<std::uint32_t>(field.tag) == wanted) return &field;
  }
  return nullptr;
}

ItemKind KindOfClass(std::string_view messageClass) {
  auto starts = [&](std::string_view prefix) { return messageClass.substr(0, prefix.size()) == prefix; };
  if (starts("IPM.Contact")) return kContactKind;
  if (starts("IPM.Activity")) return kJournalKind;
  if (starts("IPM.Note")) return kMailKind;
  if (starts("IPM.Appointment")) return kAppointmentKind;
  return kOtherKind;
}

std::string DateText(double date) {
  SYSTEMTIME t{};
  if (!VariantTimeToSystemTime(date, &t)) return {};
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond);
  return text;
}

bool ParseDateText(const std::string& text, double* date) {
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char rest = 0;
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
  return SystemTimeToVariantTime(&t, date) != 0;
}

}  // namespace kt::outlookhost
