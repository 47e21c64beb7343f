// A record of the group dial list, the client's own contact directory, and
// the texts and numbers that go with it.
//
// Every text of a record holds at most its column's bytes, cut never inside a
// UTF-8 character (StoredText.h); a CR, LF, NUL
// or 0x1A in a stored value becomes a space (SanitizeValue), so that no value
// can split a line of "grpitems.dat".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "client/ModeratorInfo.h"

namespace kt::console {

inline constexpr char kGroupDialPad[] = "DialPad";
inline constexpr char kGroupLastDialed[] = "Last Dialed";
inline constexpr int kLastDialedCapacity = 15;

// Column limits (characters).
inline constexpr std::size_t kNameMax = 127;
inline constexpr std::size_t kNumberMax = 20;
inline constexpr std::size_t kGroupsMax = 511;
inline constexpr std::size_t kExtensionMax = 10;
inline constexpr std::size_t kEmailMax = 127;
inline constexpr std::size_t kGroupNameMax = 63;

// The columns of the store, as the other parts of the client address them.
enum GroupColumn : int {
  kColName = 0,
  kColCompany = 1,
  kColDefault = 2,
  kColWork1 = 3,
  kColWork2 = 4,
  kColHome = 5,
  kColMobile = 6,
  kColOther = 7,
  kColGroups = 8,
  kColDataId = 9,
  kColWork1Ext = 10,
  kColWork2Ext = 11,
  kColOtherExt = 12,
  kColDefaultExt = 13,
  kColDefaultEml = 14,
  kColEmail1 = 15,
  kColEmail2 = 16,
  kColEmail3 = 17,
  kGroupColumnCount = 18,
};

// Number index: 0 Default, 1 Work1, 2 Work2, 3 Mobile, 4 Home, 5 Other (1-5
// are also the DEF value of the file and QV_PHONE_TYPE).
enum NumberIndex : int { kNumDefault = 0, kNumWork1, kNumWork2, kNumMobile, kNumHome, kNumOther };

struct GroupItem {
  std::string name, company;
  std::string def, defext;  // the number dialled for the party and its extension
  std::string work1, work1ext, work2, work2ext, home, mobile, other, otherext;
  std::string groups;  // comma-separated group names
  int data_id = 0;
  std::string defeml;  // the default e-mail address itself
  std::string email1, email2, email3;

  // The text of column `column` (kColDataId in decimal); empty for others.
  std::string Column(int column) const;
  // Cuts every text to its column and replaces line-breaking characters;
  // an extension whose number is empty is emptied.
  void Sanitize();
};

// `value` cut to `max` bytes (never inside a character), with CR, LF, NUL and
// 0x1A replaced by spaces.
std::string SanitizeValue(std::string_view value, std::size_t max);
void CleanValue(std::string& value, std::size_t max);

// Whether the comma-separated `groups` holds `name` (exactly).
bool IsGroupInList(std::string_view name, std::string_view groups);

// The number check of stored numbers: as ValidatePhoneNumber, except that the
// account's and the installation's dial permissions do not apply (they
// govern dialling, not what may be kept). On success `number` is normalised.
bool IsStorableNumber(std::string& number);

// The record's five numbers and their extensions (numbers 1-5 of the index).
kt::client::ModeratorNumbers NumbersOf(const GroupItem& item);

// The default number of index `index` (1-5) among the record's numbers; when
// that is no storable number, the first non-empty one (its index written back
// to `index`), and when that is not storable either, none.
void ResolveStoredDefault(int& index, const GroupItem& numbers, std::string& number, std::string& extension);

// DEF of the file: 1-5 for the first number equal to the (normalised) default,
// 0 when the default is not storable or equals none of them.
int DefaultType(const GroupItem& item);

}  // namespace kt::console
