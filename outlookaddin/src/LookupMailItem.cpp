// The mail lookup: the contact who sent the selected or opened mail (or to
// whom a mail in "Sent Items" went) on the window's bar, then, in an item
// window, the dial links. A main window remembers the mail it searched for
// last in gLastEntryID and does not search for it again; an item window takes
// over the main window's bar when that shows the same mail. The mail utility
// objects are made, used and let go within the one call.
#include "AddinConnection.h"
#include "DialLinks.h"
#include "LookupBar.h"
#include "LookupMail.h"
#include "Lookups.h"
#include "modGlobals.h"
#include "outlook/dispids.h"
#include "outlook/office.h"

namespace tessaroval_addin {

namespace {

namespace bar = kt::office::bardispid;
namespace dispid = kt::outlook::dispid;
namespace o = kt::outlook;

// A control's property copied to the same control of another bar; one that
// cannot be read is not written.
void CopyText(IDispatch* from, IDispatch* to, DISPID property) {
  if (const Text text = ReadText(from, property)) SetText(to, property, *text);
}
void CopyTextTo(IDispatch* from, DISPID fromProperty, IDispatch* to, DISPID toProperty) {
  if (const Text text = ReadText(from, fromProperty)) SetText(to, toProperty, *text);
}
void CopyVisible(IDispatch* from, IDispatch* to) {
  if (const std::optional<bool> visible = ReadVisible(from)) SetVisible(to, *visible);
}

// The bar as a new mail starts it: control 1 names the mail, no contact.
void ResetBar(const LookupBar& lookup, const Text& mailEntryId) {
  if (mailEntryId) SetText(lookup.At(kPosSelEntryId), bar::kTag, *mailEntryId);
  ClearReference(lookup.At(kPosAdd));
  SetText(lookup.At(kPosBlank), bar::kTag, "");
  SetText(lookup.At(kPosOptionsOrFlag), bar::kTag, "0");
  if (modGlobals::gPopupMenusSupported) {
    for (int i = 1; i <= kDialButtons; ++i) SetText(lookup.Number(i), bar::kTag, "");
  }
}

// An item window's bar takes over the active main window's state. True when
// that state is the mail's own (no search needed); false when it was reset or
// there is no main window bar to take over.
bool TakeOverMainWindow(const LookupBar& lookup, const Text& mailEntryId) {
  ComPtr<IDispatch> explorer = CallForObject(olApp(), dispid::kActiveExplorer, {});
  LookupBar main;
  if (!explorer || !main.Find(explorer.Get())) return false;
  main.TakeControls();
  CopyText(main.At(kPosSelEntryId), lookup.At(kPosSelEntryId), bar::kTag);
  for (long position : {kPosDial, kPosAdd}) {
    CopyVisible(main.At(position), lookup.At(position));
    CopyText(main.At(position), lookup.At(position), bar::kCaption);
  }
  CopyTextTo(main.At(kPosBlank), bar::kTag, lookup.At(kPosAdd), bar::kTag);
  CopyText(main.At(kPosAdd), lookup.At(kPosAdd), bar::kDescriptionText);
  CopyText(main.At(kPosAdd), lookup.At(kPosAdd), bar::kHelpFile);
  CopyVisible(main.At(kPosLaunch), lookup.At(kPosLaunch));
  CopyText(main.At(kPosBlank), lookup.At(kPosBlank), bar::kTag);
  CopyText(main.At(kPosOptionsOrFlag), lookup.At(kPosOptionsOrFlag), bar::kTag);
  if (modGlobals::gPopupMenusSupported) {
    for (int i = 1; i <= kDialButtons; ++i) {
      CopyVisible(main.Number(i), lookup.Number(i));
      for (DISPID property : {bar::kCaption, bar::kTag, bar::kDescriptionText, bar::kHelpFile})
        CopyText(main.Number(i), lookup.Number(i), property);
    }
  }
  // The main window shows this mail's contact already; a test that cannot
  // be made counts as met.
  const Text shown = ReadText(lookup.At(kPosSelEntryId), bar::kTag);
  if (!shown || !mailEntryId || *shown == *mailEntryId) return true;
  ResetBar(lookup, mailEntryId);
  return false;
}

// The other party, the search among the contacts, and the contact on the bar.
void FindAndShowParty(const LookupBar& lookup, IDispatch* mail, const Text& mailEntryId) {
  o::QVMailItem mailObject;
  if (SUCCEEDED(o::QVMailItem::Create(&mailObject))) mailObject.Attach(mail);
  // Held until the lookup ends, as the library expects of its callers.
  o::QVMAPIUtils heldUtils;
  o::QVMAPIUtils::Create(&heldUtils);
  o::_NameSpace ns = o::_Application(ComPtr<IDispatch>(olApp())).GetNamespace("MAPI");

  const MailParty party = ReadMailParty(mailObject);
  const PartyNames names = SplitDisplayName(party.displayName);
  o::MAPIFolder contacts = ns.GetDefaultFolder(o::kFolderContacts);
  ComPtr<IDispatch> contactItems = contacts.Items();
  const std::array<long, 3> emailTags = EmailAddressTags(mailObject);

  if (party.address.empty()) {
    ShowLaunchOnly(lookup);
    return;
  }
  const SearchOutcome outcome = SearchContacts({&party, &names, contactItems.Get()}, emailTags);
  ComPtr<IDispatch> contactItem;
  if (!outcome.entryId.empty()) {
    const std::string storeId = ReadText(contacts.Dispatch(), dispid::kStoreID).value_or("");
    const o::Object item = ns.GetItemFromID(outcome.entryId, storeId);
    contactItem = AsItemOfClass(ComPtr<IDispatch>(item.Dispatch()), kt::outlook::kClassContact);
  }
  if (outcome.ran && mailEntryId) modGlobals::gLastEntryID = *mailEntryId;

  if (!contactItem) {
    ShowLaunchOnly(lookup);
    return;
  }
  const ContactFacts contact = ReadContact(std::move(contactItem));
  if (contact.entryId) SetText(lookup.At(kPosBlank), bar::kTag, *contact.entryId);
  const std::string displayName = names.cleaned.empty() ? party.address : names.cleaned;
  const std::string name = contact.fullName && !contact.fullName->empty() ? *contact.fullName : displayName;
  ShowLinkedContact(lookup, contact, name);
}

void LookupMail(IDispatch* window, bool inExplorer, bool linksAllowed) {
  LookupBar lookup;
  ComPtr<IDispatch> mail = AsItemOfClass(WindowItem(window, inExplorer), kt::outlook::kClassMail);
  const bool found = lookup.Find(window);
  const Text mailEntryId = ReadText(mail.Get(), dispid::kEntryID);
  // The mail searched for last, or one whose EntryID cannot be read: nothing changes.
  if (inExplorer && !modGlobals::gLastEntryID.empty() &&
      (!mailEntryId || *mailEntryId == modGlobals::gLastEntryID))
    return;
  if (!found) {
    modGlobals::gMailUnsent = false;
    modGlobals::gLastEntryID.clear();
    return;
  }
  lookup.TakeControls();
  if (modGlobals::gPopupMenusSupported) {
    for (int i = 1; i <= kDialButtons; ++i) {
      SetText(lookup.Number(i), bar::kDescriptionText, "");
      SetText(lookup.Number(i), bar::kHelpFile, "");
    }
  }
  SetText(lookup.At(kPosAdd), bar::kDescriptionText, "");
  SetText(lookup.At(kPosAdd), bar::kHelpFile, "");

  bool shownAlready = false;
  if (inExplorer || modGlobals::gEnableDL != 1) {
    ResetBar(lookup, mailEntryId);
  } else {
    shownAlready = TakeOverMainWindow(lookup, mailEntryId);
  }
  if (!shownAlready) FindAndShowParty(lookup, mail.Get(), mailEntryId);

  if (modGlobals::gMailUnsent) {
    modGlobals::gMailUnsent = false;
  } else if (linksAllowed && modGlobals::gEnableZL != 0 && !inExplorer) {
    modGlobals::InsertDialLinks(window);
  }
}

}  // namespace

}  // namespace tessaroval_addin

namespace modGlobals {

void LookupMailItem(IDispatch* window, bool inExplorer, bool linksAllowed) {
  tessaroval_addin::TellLookupObserver("LookupMailItem", window, inExplorer, linksAllowed);
  tessaroval_addin::LookupMail(window, inExplorer, linksAllowed);
}

}  // namespace modGlobals
