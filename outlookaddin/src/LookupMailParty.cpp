// The other party of a mail and the names in its display name.
#include "ComCalls.h"
#include "LookupMail.h"
#include "outlook/dispids.h"

namespace tessaroval_addin {

namespace {

constexpr char kSentItems[] = "Sent Items";

// Whether the mail lies in "Sent Items" or a folder directly below it (the
// names compared exactly). A folder whose name cannot be read counts as
// "Sent Items"; a folder at the top of its store has no parent folder to ask.
bool InSentItems(const kt::outlook::QVMailItem& mail) {
  kt::outlook::MAPIFolder folder = mail.Parent();
  std::string name;
  if (!GetTextProp(folder.Dispatch(), kt::outlook::dispid::kFolderName, &name) || name == kSentItems)
    return true;
  ComPtr<IDispatch> parent = GetObjectProp(folder.Dispatch(), kt::outlook::dispid::kParent);
  std::string parentName;
  return parent && GetTextProp(parent.Get(), kt::outlook::dispid::kFolderName, &parentName) &&
         parentName == kSentItems;
}

}  // namespace

MailParty ReadMailParty(const kt::outlook::QVMailItem& mail) {
  MailParty party;
  if (!mail) return party;
  if (InSentItems(mail)) {
    kt::outlook::QVRecipient first = mail.Recipients().Item(1);
    party.displayName = first.Name();
    party.address = first.Address();
    return party;
  }
  party.displayName = mail.SenderName();
  kt::outlook::QVSender sender = mail.Sender();
  party.addressType = mail.PropertyText(kt::outlook::kPrSenderAddrType);
  if (sender) party.address = sender.Address();
  return party;
}

PartyNames SplitDisplayName(const std::string& displayName) {
  PartyNames names;
  for (char c : displayName) {
    if (std::string_view("()[],.@").find(c) == std::string_view::npos) names.cleaned += c;
  }
  const std::size_t firstBlank = names.cleaned.find(' ');
  if (firstBlank == std::string::npos) {
    names.first = names.cleaned;
    return names;
  }
  names.first = names.cleaned.substr(0, firstBlank);
  names.last = names.cleaned.substr(names.cleaned.rfind(' ') + 1);
  return names;
}

}  // namespace tessaroval_addin
