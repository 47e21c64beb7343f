// The parts of the mail lookup: who the other party of a mail is (through the
// mail utility object), and the search for that party among the contacts of
// the default Contacts folder (through the table utility object).
#pragma once

#include <array>
#include <string>

#include "outlook/mail_utils.h"
#include "win32/comptr.h"
#include "win32/dispatch.h"

namespace tessaroval_addin {

// The other party of a mail: the sender, or for a mail in "Sent Items" (or a
// folder directly below it) the first recipient. Everything left empty that
// cannot be read.
struct MailParty {
  std::string displayName;
  std::string address;
  std::string addressType;  // PR_SENDER_ADDRTYPE of a received mail ("EX", "SMTP"), else empty
};
MailParty ReadMailParty(const kt::outlook::QVMailItem& mail);

// The display name without "(", ")", "[", "]", ",", "." and "@", and the first
// and last name in it: the text before the first and after the last blank,
// or, without a blank, the whole as the first name.
struct PartyNames {
  std::string cleaned;
  std::string first;
  std::string last;
};
PartyNames SplitDisplayName(const std::string& displayName);

// What the search is given: the party, its names, the Contacts folder's Items.
struct ContactSearch {
  const MailParty* party = nullptr;
  const PartyNames* names = nullptr;
  IDispatch* contactItems = nullptr;
};
// The three e-mail address tags, asked of the mail object: the named
// properties 0x8083, 0x8093 and 0x80A3 of PSETID_Address, with the string type.
std::array<long, 3> EmailAddressTags(const kt::outlook::QVMailItem& mail);

// The search's outcome: whether it ran (the table and utilities objects could
// be made), and the hexadecimal EntryID of the first matching contact with a
// telephone number (empty when none).
struct SearchOutcome {
  bool ran = false;
  std::string entryId;
};
SearchOutcome SearchContacts(const ContactSearch& search, const std::array<long, 3>& emailTags);

}  // namespace tessaroval_addin
