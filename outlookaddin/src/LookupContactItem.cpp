// The lookup for a contact item: the item itself is the contact shown on the
// window's bar. Objects are held by ComPtr and let go on every path.
#include "LookupBar.h"
#include "Lookups.h"
#include "modGlobals.h"
#include "outlook/dispids.h"
#include "outlook/office.h"

namespace modGlobals {

using namespace tessaroval_addin;
namespace bar = kt::office::bardispid;

void LookupContactItem(IDispatch* window, bool inExplorer) {
  TellLookupObserver("LookupContactItem", window, inExplorer, false);
  LookupBar lookup;
  ComPtr<IDispatch> item = AsItemOfClass(WindowItem(window, inExplorer), kt::outlook::kClassContact);
  if (!lookup.Find(window)) return;
  lookup.TakeControls();

  if (item) {
    const ContactFacts contact = ReadContact(item);
    if (contact.entryId) SetText(lookup.At(kPosSelEntryId), bar::kTag, *contact.entryId);
    ClearReference(lookup.At(kPosAdd));
    SetText(lookup.At(kPosBlank), bar::kTag, "");
    SetText(lookup.At(kPosOptionsOrFlag), bar::kTag, "0");
    if (gPopupMenusSupported) {
      for (int i = 1; i <= kDialButtons; ++i) ClearReference(lookup.Number(i));
    }

    const std::string name = ContactName(contact);
    if (name.empty()) {
      // The number buttons keep what they showed.
      ShowLaunchOnly(lookup);
      return;
    }
    SetText(lookup.At(kPosDial), bar::kCaption, "Dial " + name);
    SetText(lookup.At(kPosAdd), bar::kCaption, "Add " + name);
    if (IsEmpty(contact.entryId)) {
      ClearReference(lookup.At(kPosAdd));  // a contact not saved yet
    } else {
      PutContactReference(lookup.At(kPosAdd), contact);
    }

    if (FillNumbers(lookup, contact, NumberRule::kContactItem)) {
      if (contact.entryId) SetText(lookup.At(kPosBlank), bar::kTag, *contact.entryId);
      if (gPopupMenusSupported) SetVisible(lookup.At(kPosDial), true);
      SetVisible(lookup.At(kPosAdd), true);
      SetVisible(lookup.At(kPosLaunch), false);
      return;
    }
  }
  // No contact, or a contact without a number.
  ClearReference(lookup.At(kPosAdd));
  SetText(lookup.At(kPosBlank), bar::kTag, "");
  ShowLaunchOnly(lookup);
}

}  // namespace modGlobals
