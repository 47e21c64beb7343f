// The lookups for journal, task and appointment items: one procedure for the
// three kinds, whose contact is the item of the item's first link. Objects
// are held by ComPtr and let go on every path.
#include "LookupBar.h"
#include "Lookups.h"
#include "modGlobals.h"
#include "outlook/dispids.h"
#include "outlook/office.h"

namespace tessaroval_addin {

namespace {

namespace bar = kt::office::bardispid;
namespace dispid = kt::outlook::dispid;

// The contact of the item's first link; null when the item has no link, the
// first link is not a contact, or the lookup must not look (a main window
// while gEnableDL is 0).
ComPtr<IDispatch> FirstLinkedContact(IDispatch* item, bool inExplorer) {
  if (inExplorer && modGlobals::gEnableDL == 0) return nullptr;
  ComPtr<IDispatch> links = GetObjectProp(item, dispid::kLinks);
  long count = 0;
  // A count that cannot be read counts as at least one link.
  if (GetLongProp(links.Get(), dispid::kCount, &count) && count < 1) return nullptr;
  ComPtr<IDispatch> link = CallForObject(links.Get(), dispid::kItem, {Variant(1)});
  return AsItemOfClass(GetObjectProp(link.Get(), dispid::kLinkItem), kt::outlook::kClassContact);
}

void LookupLinkedItem(IDispatch* window, bool inExplorer, long itemClass) {
  LookupBar lookup;
  ComPtr<IDispatch> item = AsItemOfClass(WindowItem(window, inExplorer), itemClass);
  const bool found = lookup.Find(window);
  if (inExplorer && !modGlobals::gLastEntryID.empty()) {
    // The item looked up last, or one whose EntryID cannot be read: nothing changes.
    const Text entryId = ReadText(item.Get(), dispid::kEntryID);
    if (!entryId || *entryId == modGlobals::gLastEntryID) return;
  }
  if (!found) {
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
  SetText(lookup.At(kPosOptionsOrFlag), bar::kTag, "0");
  SetText(lookup.At(kPosAdd), bar::kDescriptionText, "");
  SetText(lookup.At(kPosAdd), bar::kHelpFile, "");

  ComPtr<IDispatch> contactItem = item ? FirstLinkedContact(item.Get(), inExplorer) : nullptr;
  if (!contactItem) {
    ShowLaunchOnly(lookup);
    return;
  }
  const ContactFacts contact = ReadContact(std::move(contactItem));
  if (contact.entryId) SetText(lookup.At(kPosBlank), bar::kTag, *contact.entryId);
  const std::string name = ContactName(contact);
  if (name.empty()) {
    ShowLaunchOnly(lookup);
    return;
  }
  ShowLinkedContact(lookup, contact, name);
}

}  // namespace

}  // namespace tessaroval_addin

namespace modGlobals {

void LookupJournalItem(IDispatch* window, bool inExplorer) {
  tessaroval_addin::TellLookupObserver("LookupJournalItem", window, inExplorer, false);
  tessaroval_addin::LookupLinkedItem(window, inExplorer, kt::outlook::kClassJournal);
}

void LookupTaskItem(IDispatch* window, bool inExplorer) {
  tessaroval_addin::TellLookupObserver("LookupTaskItem", window, inExplorer, false);
  tessaroval_addin::LookupLinkedItem(window, inExplorer, kt::outlook::kClassTask);
}

void LookupAppointmentItem(IDispatch* window, bool inExplorer) {
  tessaroval_addin::TellLookupObserver("LookupAppointmentItem", window, inExplorer, false);
  tessaroval_addin::LookupLinkedItem(window, inExplorer, kt::outlook::kClassAppointment);
}

}  // namespace modGlobals
