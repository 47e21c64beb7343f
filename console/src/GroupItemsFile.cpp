#include "console/GroupItemsFile.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "client/Validation.h"
#include "console/StoredText.h"
#include "win32/clock.h"
#include "win32/utf8.h"

namespace kt::console {
namespace {

using kt::client::kValid;

// What a line's value sets.
enum class Field { kId, kDef, kCat, kName, kCompany, kNumber, kExtension, kDefExt, kEmail, kDefEml };

struct LineKey {
  std::string_view key;
  Field field;
  std::size_t max;                                      // longest value
  std::string GroupItem::*target;                       // the text it sets, where there is one
  int (*check)(std::string_view) = ValidateStoredText;  // on texts; none when null
};

const LineKey kKeys[] = {
    {"ID=", Field::kId, 10, nullptr},
    {"DEF=", Field::kDef, 10, nullptr},
    {"CAT=", Field::kCat, kGroupsMax, &GroupItem::groups, kt::client::ValidateText},
    {"NAME=", Field::kName, kNameMax, &GroupItem::name},
    {"COMPANY=", Field::kCompany, kNameMax, &GroupItem::company},
    {"WORK1=", Field::kNumber, kNumberMax, &GroupItem::work1},
    {"WORK1EXT=", Field::kExtension, kExtensionMax, &GroupItem::work1ext},
    {"WORK2=", Field::kNumber, kNumberMax, &GroupItem::work2},
    {"WORK2EXT=", Field::kExtension, kExtensionMax, &GroupItem::work2ext},
    {"MOBILE=", Field::kNumber, kNumberMax, &GroupItem::mobile},
    {"HOME=", Field::kNumber, kNumberMax, &GroupItem::home},
    {"OTHER=", Field::kNumber, kNumberMax, &GroupItem::other},
    {"OTHEREXT=", Field::kExtension, kExtensionMax, &GroupItem::otherext},
    {"DEFEXT=", Field::kDefExt, kExtensionMax, &GroupItem::defext},
    {"EMAIL1=", Field::kEmail, kEmailMax, &GroupItem::email1},
    {"EMAIL2=", Field::kEmail, kEmailMax, &GroupItem::email2, nullptr},
    {"EMAIL3=", Field::kEmail, kEmailMax, &GroupItem::email3, nullptr},
    {"DEFEML=", Field::kDefEml, 5, nullptr},
};

// A whole decimal int of digits only; -1 otherwise.
int DecimalInt(std::string_view text) {
  if (text.empty() || kt::client::ValidateDigits(text) != kValid) return -1;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : -1;
}

// The record being read.
struct Reading {
  GroupItem item;
  std::size_t first_line = 0;  // where it starts (1-based); 0 before any key
  std::size_t line = 0;        // the line being read
  const GroupItemsRefused* on_refused = nullptr;

  void Start(int data_id) {
    item = GroupItem{};
    item.data_id = data_id;
    first_line = 0;
  }
  // Why the record, as it stands now, cannot be kept (a later line that fails
  // its check empties what an earlier one set): it needs a DataId, a name and
  // a number. Null when it can.
  const char* Missing() const {
    const GroupItem& g = item;
    std::string name = g.name;  // a name of blanks and symbols is none
    if (g.data_id < 0) return "it has no usable ID";
    if (TrimStoredName(name) != kValid) return "it has no usable NAME or COMPANY";
    if (g.work1.empty() && g.work2.empty() && g.mobile.empty() && g.home.empty() && g.other.empty())
      return "it has no usable number";
    return nullptr;
  }
  void Refused(std::size_t at, const std::string& what) const {
    if (on_refused && *on_refused) (*on_refused)(at, what);
  }
};

void ReadLine(std::string_view line, Reading& r) {
  // The key is the line up to its first "=": a key never starts inside a line.
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return;
  const std::string_view key = line.substr(0, equals + 1);
  for (const LineKey& k : kKeys) {
    if (key != k.key) continue;
    const std::string_view raw = line.substr(k.key.size());
    // Checked as read, then cleaned of line-breaking bytes (a CR passes the
    // text check) before it is kept. A text that is not UTF-8 was written in
    // Windows-1252 and is read as such. A text is cut where the writer cuts
    // it, never inside a character.
    const bool text = k.field == Field::kName || k.field == Field::kCompany || k.field == Field::kEmail;
    std::string value = text ? kt::text::StoredTextAsUtf8(raw) : std::string(raw.substr(0, k.max + 1));
    CutStoredText(value, k.max);
    const bool fits = raw.size() <= k.max;
    switch (k.field) {
      case Field::kId:
        r.Start(fits ? DecimalInt(value) : -1);
        break;
      case Field::kDef: {
        // Without a usable DEF the first number read so far is the default.
        int index = std::max(fits ? DecimalInt(value) : -1, 0);
        ResolveStoredDefault(index, r.item, r.item.def, r.item.defext);
        break;
      }
      case Field::kCat:
      case Field::kName:
      case Field::kCompany:
      case Field::kEmail: {
        const bool valid = k.check == nullptr || k.check(value) == kValid;
        if (!valid && !raw.empty())
          r.Refused(r.line, std::string(k.key.substr(0, k.key.size() - 1)) + " is refused");
        if (!valid) value.clear();
        CleanValue(value, k.max);
        if (k.field == Field::kCompany && valid && r.item.name.empty()) r.item.name = value;
        r.item.*k.target = std::move(value);
        break;
      }
      case Field::kNumber: {
        const bool valid = fits && IsStorableNumber(value);
        if (!valid) value.clear();
        r.item.*k.target = std::move(value);
        break;
      }
      case Field::kExtension:
      case Field::kDefExt:
        if (!fits || kt::client::ValidateExtension(value) != kValid) value.clear();
        r.item.*k.target = std::move(value);
        break;
      case Field::kDefEml:
        r.item.defeml = value == "2" ? r.item.email2 : value == "3" ? r.item.email3 : r.item.email1;
        break;
    }
    if (r.first_line == 0) r.first_line = r.line;
    return;
  }
}

}  // namespace

void ReadGroupItems(std::string_view text, const std::function<void(GroupItem&)>& on_record,
                    const GroupItemsRefused& on_refused) {
  Reading r;
  r.on_refused = &on_refused;
  r.Start(-1);
  const auto finish = [&] {
    if (r.first_line == 0) return;  // no record there
    if (const char* missing = r.Missing()) {
      r.Refused(r.first_line, std::string("the record is left out: ") + missing);
      return;
    }
    // Every value was cut and cleaned as it was read; an extension without
    // its number goes.
    GroupItem& g = r.item;
    for (auto [number, extension] : {std::pair{&g.def, &g.defext},
                                     {&g.work1, &g.work1ext},
                                     {&g.work2, &g.work2ext},
                                     {&g.other, &g.otherext}}) {
      if (number->empty()) extension->clear();
    }
    on_record(g);
  };
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++r.line;
    if (line.starts_with("ID=")) finish();
    ReadLine(line, r);
  }
  finish();
}

std::string WriteGroupItems(const std::vector<GroupItem>& items, int* written) {
  std::string out;
  out.reserve(items.size() * 256);
  int count = 0;
  const auto line = [&out](std::string_view key, std::string_view value) {
    out.append(key).append(value).append("\r\n");
  };
  for (const GroupItem& item : items) {
    std::string name = item.name;
    if (TrimStoredName(name) != kValid) continue;
    if (kt::client::ValidateText(item.groups) != kValid) continue;
    line("ID=", std::to_string(item.data_id));
    line("CAT=", item.groups);
    line("NAME=", name);
    if (ValidateStoredText(item.company) == kValid) line("COMPANY=", item.company);
    line("WORK1=", item.work1);
    line("WORK1EXT=", item.work1ext);
    line("WORK2=", item.work2);
    line("WORK2EXT=", item.work2ext);
    line("MOBILE=", item.mobile);
    line("HOME=", item.home);
    line("OTHER=", item.other);
    line("OTHEREXT=", item.otherext);
    line("DEF=", std::to_string(DefaultType(item)));
    int last = 0;
    int def_email = 0;
    const std::string* emails[] = {&item.email1, &item.email2, &item.email3};
    for (int i = 0; i < 3; ++i) {
      if (emails[i]->empty()) continue;
      line(i == 0 ? "EMAIL1=" : i == 1 ? "EMAIL2=" : "EMAIL3=", *emails[i]);
      last = i + 1;
      if (def_email == 0 && !item.defeml.empty() && *emails[i] == item.defeml) def_email = i + 1;
    }
    if (last != 0) line("DEFEML=", std::to_string(def_email != 0 ? def_email : last));
    ++count;
  }
  if (written) *written = count;
  return out;
}

std::string MakeStampId(std::time_t when) {
  const std::tm local = kt::clock::LocalTime(when);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d%02d%02d_%02d%02d%02d", local.tm_mon + 1, local.tm_mday,
                local.tm_year - 100, local.tm_hour, local.tm_min, local.tm_sec);
  return stamp;
}

}  // namespace kt::console
