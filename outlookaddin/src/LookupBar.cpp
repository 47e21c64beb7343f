/*
 * Provides the steps the contact lookups share. Find locates the add-in bar of a window and must
 * come before TakeControls, which caches the controls by position and the number buttons.
 * ReadContact reads a contact into ContactFacts once, and ShowLinkedContact uses FillNumbers to
 * write those facts onto the buttons. The buttons are then shown or hidden.
 */
#include "LookupBar.h"

#include <utility>

#include "AddinConnection.h"
#include "StoreIdSplit.h"
#include "modGlobals.h"
#include "outlook/dispids.h"
#include "outlook/office.h"

namespace tessaroval_addin {

namespace bar = kt::office::bardispid;
namespace dispid = kt::outlook::dispid;

namespace {

// The number buttons' contact properties and caption prefixes, in button order.
struct NumberField {
  // Entry 0 is a placeholder so the 1-based button numbers index the table directly: button 3
  // writes "Mobile: " followed by the MobileTelephoneNumber.
  DISPID property;
  const char* prefix;
};
constexpr std::array<NumberField, 6> kNumberFields = {{
    {0, ""},
    {dispid::kBusinessTelephoneNumber, "Business: "},
    {dispid::kBusiness2TelephoneNumber, "Business 2: "},
    {dispid::kMobileTelephoneNumber, "Mobile: "},
    {dispid::kHomeTelephoneNumber, "Home: "},
    {dispid::kOtherTelephoneNumber, "Other: "},
}};

// The unsaved contact's EntryID for the client: the item of the active item window.
constexpr char kActiveItemEntryId[] = "6";

// An unreadable version is passed as nullopt and an unread StoreID as an empty string; the two
// parts go to DescriptionText and HelpFile.
void PutStoreId(IDispatch* button, const ContactFacts& contact) {
  std::optional<std::string> version;
  if (std::string text; OutlookVersion(&text)) version = std::move(text);
  const StoreIdParts parts = SplitStoreId(contact.storeId.value_or(""), version);
  SetText(button, bar::kDescriptionText, parts.descriptionText);
  SetText(button, bar::kHelpFile, parts.helpFile);
}

void PutEntryId(IDispatch* button, const ContactFacts& contact) {
  // The Tag is written only when an EntryID was read, so an unread one leaves the old Tag in
  // place; ClearReference empties it instead.
  if (contact.entryId) SetText(button, bar::kTag, *contact.entryId);
}

}  // namespace

bool LookupBar::Find(IDispatch* window) {
  // bar is replaced even on failure, so a failed Find leaves it null and a later TakeControls
  // finds no controls.
  bar = FindAddinBar(window);
  return bar != nullptr;
}

void LookupBar::TakeControls() {
  ComPtr<IDispatch> container = bar;
  // When FindControl cannot find the popup, the container is null and every cached control stays
  // null.
  if (modGlobals::gPopupMenusSupported && modGlobals::gUsePopupMenus == 1) {
    container = CallForObject(bar.Get(), bar::kFindControl,
                              {Variant::Missing(), Variant::Missing(), Variant(kPopupTag)});
  }
  ComPtr<IDispatch> controls = GetObjectProp(container.Get(), bar::kControls);
  for (long position = kPosSelEntryId; position <= kPosOptionsOrFlag; ++position) {
    control[static_cast<std::size_t>(position)] =
        GetObjectProp(controls.Get(), bar::kItem, {Variant(static_cast<int>(position))});
  }
  // The number buttons come from the Dial control's own Controls whenever popups are supported,
  // even when gUsePopupMenus is not 1.
  if (!modGlobals::gPopupMenusSupported) return;
  ComPtr<IDispatch> dialControls = GetObjectProp(At(kPosDial), bar::kControls);
  for (int button = 1; button <= kDialButtons; ++button) {
    number[static_cast<std::size_t>(button)] =
        GetObjectProp(dialControls.Get(), bar::kItem, {Variant(button)});
  }
}

void SetText(IDispatch* control, DISPID property, const std::string& text) {
  PutProp(control, property, Variant(text));
}

void SetVisible(IDispatch* control, bool visible) { PutProp(control, bar::kVisible, Variant(visible)); }

Text ReadText(IDispatch* object, DISPID property) {
  std::string text;
  if (!GetTextProp(object, property, &text)) return std::nullopt;
  return text;
}

std::optional<bool> ReadVisible(IDispatch* control) {
  bool visible = false;
  if (!GetBoolProp(control, bar::kVisible, &visible)) return std::nullopt;
  return visible;
}

void ShowLaunchOnly(const LookupBar& bar) {
  SetVisible(bar.At(kPosDial), false);
  SetVisible(bar.At(kPosAdd), false);
  SetVisible(bar.At(kPosLaunch), true);
}

ContactFacts ReadContact(ComPtr<IDispatch> contact) {
  ContactFacts facts;
  IDispatch* item = contact.Get();
  facts.entryId = ReadText(item, dispid::kEntryID);
  facts.fullName = ReadText(item, dispid::kFullName);
  facts.companyName = ReadText(item, dispid::kCompanyName);
  ComPtr<IDispatch> folder = GetObjectProp(item, dispid::kParent);
  facts.storeId = ReadText(folder.Get(), dispid::kStoreID);
  // Slot 0 of numbers stays nullopt, and the contact is moved into facts last because item borrows
  // its pointer until then.
  for (int button = 1; button <= kDialButtons; ++button) {
    facts.numbers[static_cast<std::size_t>(button)] =
        ReadText(item, kNumberFields[static_cast<std::size_t>(button)].property);
  }
  facts.item = std::move(contact);
  return facts;
}

std::string ContactName(const ContactFacts& contact) {
  // An unreadable FullName counts as not empty, so it returns an empty string without consulting
  // CompanyName.
  if (NotEmpty(contact.fullName)) return contact.fullName.value_or("");
  if (NotEmpty(contact.companyName)) return contact.companyName.value_or("");
  return {};
}

void PutContactReference(IDispatch* button, const ContactFacts& contact) {
  PutEntryId(button, contact);
  PutStoreId(button, contact);
}

void ClearReference(IDispatch* button) {
  SetText(button, bar::kTag, "");
  SetText(button, bar::kDescriptionText, "");
  SetText(button, bar::kHelpFile, "");
}

bool FillNumbers(const LookupBar& bar, const ContactFacts& contact, NumberRule rule) {
  bool hasNumbers = false;
  for (int i = 1; i <= kDialButtons; ++i) {
    const Text& number = contact.numbers[static_cast<std::size_t>(i)];
    IDispatch* button = modGlobals::gPopupMenusSupported ? bar.Number(i) : nullptr;
    // An unreadable number counts as present: the button is made visible and hasNumbers becomes
    // true, but no caption is written.
    if (!NotEmpty(number)) {
      SetVisible(button, false);
      continue;
    }
    hasNumbers = true;
    // Without popup support every button is null, yet hasNumbers is still worked out from the
    // contact's numbers.
    if (!button) continue;
    const char* prefix = kNumberFields[static_cast<std::size_t>(i)].prefix;
    if (rule == NumberRule::kContactItem) {
      if (number) SetText(button, bar::kCaption, prefix + *number);
      // An empty or unreadable EntryID points the button at the active item window's item and
      // clears the store parts.
      if (IsEmpty(contact.entryId)) {
        SetText(button, bar::kTag, kActiveItemEntryId);
        SetText(button, bar::kDescriptionText, "");
        SetText(button, bar::kHelpFile, "");
      } else {
        PutContactReference(button, contact);
      }
      SetVisible(button, true);
    } else {
      PutEntryId(button, contact);
      if (number) SetText(button, bar::kCaption, prefix + *number);
      SetVisible(button, true);
      PutStoreId(button, contact);
    }
  }
  return hasNumbers;
}

void ShowLinkedContact(const LookupBar& bar, const ContactFacts& contact, const std::string& name) {
  // With name "Acme" the captions become "Dial Acme" and "Add Acme".
  SetText(bar.At(kPosDial), bar::kCaption, "Dial " + name);
  SetText(bar.At(kPosAdd), bar::kCaption, "Add " + name);
  PutContactReference(bar.At(kPosAdd), contact);
  if (FillNumbers(bar, contact, NumberRule::kLinkedItem)) {
    // The Dial control is shown only with popup support; with no numbers, only Launch is shown.
    if (modGlobals::gPopupMenusSupported) SetVisible(bar.At(kPosDial), true);
    SetVisible(bar.At(kPosAdd), true);
    SetVisible(bar.At(kPosLaunch), false);
  } else {
    ShowLaunchOnly(bar);
  }
}

ComPtr<IDispatch> AsItemOfClass(ComPtr<IDispatch> object, long itemClass) {
  long actual = 0;
  // An unreadable Class counts as another kind, so the result is null.
  if (!GetLongProp(object.Get(), dispid::kClass, &actual) || actual != itemClass) return nullptr;
  return object;
}

ComPtr<IDispatch> WindowItem(IDispatch* window, bool inExplorer) {
  if (!inExplorer) return GetObjectProp(window, dispid::kCurrentItem);
  ComPtr<IDispatch> selection = GetObjectProp(window, dispid::kSelection);
  // Selection.Item is 1-based, so index 1 is the first selected item; an empty or unreadable
  // selection gives null.
  return CallForObject(selection.Get(), dispid::kItem, {Variant(1)});
}

}  // namespace tessaroval_addin
