// The search for a mail's other party among the contacts: a restriction on
// the contacts' e-mail addresses and names over the default Contacts folder,
// walked row by row until a contact with a telephone number comes. The
// party's address and names go into the restriction only as values, so that
// no sender can change what is asked.
#include <vector>

#include "ComCalls.h"
#include "LookupMail.h"
#include "outlook/dispids.h"

namespace tessaroval_addin {

namespace {

namespace o = kt::outlook;

constexpr long kStringType = 0x001E;
// The columns: the three e-mail addresses, given name, surname, EntryID and the five numbers.
constexpr std::size_t kEntryIdColumn = 5;
constexpr std::size_t kFirstNumberColumn = 6;
constexpr std::size_t kColumnCount = 11;

// A property restriction "tag = value" below `node`.
void AddEquals(const o::Restriction& node, long tag, const std::string& value) {
  node.AddChild(o::kResProperty).SetLeaf(o::kRelEq, tag, Variant(value));
}

void BuildRestriction(const o::Restriction& holder, const ContactSearch& search,
                      const std::array<long, 3>& emailTags) {
  const PartyNames& names = *search.names;
  if (search.party->addressType == "EX") {
    // An Exchange address is no SMTP address: the names alone.
    o::Restriction root = holder.NewRoot(o::kResAnd);
    AddEquals(root, o::kPrGivenName, names.first);
    AddEquals(root, o::kPrSurname, names.last);
    return;
  }
  o::Restriction root = holder.NewRoot(o::kResOr);
  o::Restriction addresses = root.AddChild(o::kResOr);
  for (long tag : emailTags) AddEquals(addresses, tag, search.party->address);
  o::Restriction name = root.AddChild(o::kResAnd);
  AddEquals(name, o::kPrGivenName, names.first);
  AddEquals(name, o::kPrSurname, names.last);
  AddEquals(root, o::kPrDisplayName, names.cleaned);
}

// Whether a row's value is text that is not empty; one that does not read as
// text counts as not empty.
bool HasText(const Variant& value) {
  Variant text(value);
  if (FAILED(text.ChangeType(VT_BSTR))) return true;
  return !text.ToAnsi().empty();
}

}  // namespace

std::array<long, 3> EmailAddressTags(const o::QVMailItem& mail) {
  std::array<long, 3> tags{};
  const long ids[] = {o::kLidEmail1Address, o::kLidEmail2Address, o::kLidEmail3Address};
  for (std::size_t i = 0; i < tags.size(); ++i) {
    long tag = 0;
    if (FAILED(mail.NamedPropertyTag(o::kPsetidAddress, ids[i], &tag))) tag = 0;
    tags[i] = static_cast<long>(static_cast<unsigned long>(tag) | kStringType);
  }
  return tags;
}

SearchOutcome SearchContacts(const ContactSearch& search, const std::array<long, 3>& emailTags) {
  SearchOutcome outcome;
  o::QVMAPITable table;
  if (FAILED(o::QVMAPITable::Create(&table)) || !table) return outcome;
  o::QVMAPIUtils utils;
  if (FAILED(o::QVMAPIUtils::Create(&utils)) || !utils) return outcome;
  outcome.ran = true;

  table.PutSource(search.contactItems);
  o::Restriction holder = table.Restriction();
  holder.Clear();
  BuildRestriction(holder, search, emailTags);
  holder.Finish();
  table.PutColumns({emailTags[0], emailTags[1], emailTags[2], o::kPrGivenName, o::kPrSurname, o::kPrEntryId,
                    o::kPrBusinessTelephone, o::kPrBusiness2Telephone, o::kPrMobileTelephone,
                    o::kPrHomeTelephone, o::kPrOtherTelephone});

  // A find that fails counts as one that found a row; reading that row then ends the walk.
  bool found = true;
  if (FAILED(holder.FindFirst(&found))) found = true;
  while (found) {
    std::vector<Variant> row;
    const HRESULT read = table.CurrentRow(&row);
    // A row that cannot be read counts as none; the walk goes on.
    if (SUCCEEDED(read) && read != S_FALSE) {
      if (row.size() < kColumnCount) break;  // not a row like the columns
      bool hasNumber = false;
      for (std::size_t column = kFirstNumberColumn; column < kColumnCount; ++column)
        hasNumber = hasNumber || HasText(row[column]);
      if (hasNumber) {
        Variant hex;
        if (CallMethod(utils.Dispatch(), o::utildispid::kBinaryToHex, {row[kEntryIdColumn]}, &hex) &&
            SUCCEEDED(hex.ChangeType(VT_BSTR))) {
          outcome.entryId = hex.ToAnsi();
        }
        break;
      }
    }
    if (FAILED(holder.FindNext(&found))) break;
  }
  utils.ReleaseUtils();
  return outcome;
}

}  // namespace tessaroval_addin
