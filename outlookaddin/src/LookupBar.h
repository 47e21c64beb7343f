// What the contact lookups share: the bar of the window being filled, its
// controls by position (QV_TOOLBAR_LAYOUT), the contact as read from Outlook,
// and the rules by which a contact goes onto the buttons.
//
// Every step follows the add-in's rule for errors: a write to a control that
// is missing or refuses it is skipped, and a value that cannot be read is
// kept as "not read" (nullopt): a write of it is skipped, and a test on it
// counts as met, so the steps the test guards run.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "ComCalls.h"
#include "ToolbarLayout.h"
#include "win32/comptr.h"
#include "win32/dispatch.h"

namespace tessaroval_addin {

using Text = std::optional<std::string>;

// Tests on a text value; one that could not be read meets both.
inline bool NotEmpty(const Text& text) { return !text || !text->empty(); }
inline bool IsEmpty(const Text& text) { return !text || text->empty(); }

// The bar named gAppName of a window and its controls; any may be null.
struct LookupBar {
  ComPtr<IDispatch> bar;
  std::array<ComPtr<IDispatch>, 7> control;  // positions 1 to 6 (0 unused)
  std::array<ComPtr<IDispatch>, 6> number;   // number buttons 1 to 5 (0 unused)

  // The bar of `window`; false (and nothing taken) when it has none.
  bool Find(IDispatch* window);
  // The container's controls 1 to 6, and, while gPopupMenusSupported, the
  // number buttons. The container is the popup tagged "Tessaroval Popup"
  // while gPopupMenusSupported and gUsePopupMenus is 1, else the bar.
  void TakeControls();

  IDispatch* At(long position) const { return control[static_cast<std::size_t>(position)].Get(); }
  IDispatch* Number(int button) const { return number[static_cast<std::size_t>(button)].Get(); }
};

// Property writes and reads on a control; a failed one is skipped (reads give nullopt).
void SetText(IDispatch* control, DISPID property, const std::string& text);
void SetVisible(IDispatch* control, bool visible);
Text ReadText(IDispatch* object, DISPID property);
std::optional<bool> ReadVisible(IDispatch* control);

// Shows the Launch button in place of the Dial control and the Add button.
void ShowLaunchOnly(const LookupBar& bar);

// The contact's fields, read once.
struct ContactFacts {
  ComPtr<IDispatch> item;
  Text entryId;
  Text fullName;
  Text companyName;
  Text storeId;                 // of the folder that holds the contact
  std::array<Text, 6> numbers;  // 1 to 5 in the order of the number buttons (0 unused)
};
// Reads `contact`'s fields; `contact` must be a contact item.
ContactFacts ReadContact(ComPtr<IDispatch> contact);

// FullName when not empty, else CompanyName when not empty, else empty.
std::string ContactName(const ContactFacts& contact);

// The contact reference on a button: Tag := EntryID, DescriptionText and
// HelpFile := the StoreID split by Outlook's version.
void PutContactReference(IDispatch* button, const ContactFacts& contact);
// Empties the Tag, DescriptionText and HelpFile of a button.
void ClearReference(IDispatch* button);

// How a lookup puts the numbers on the number buttons.
enum class NumberRule {
  kContactItem,  // Caption, Tag (EntryID and StoreID, or "6" without an EntryID), Visible
  kLinkedItem,   // Tag := EntryID, Caption, Visible, then the StoreID split
};
// Fills the number buttons (while gPopupMenusSupported) with the contact's
// present numbers and hides the others; true when the contact has a number.
bool FillNumbers(const LookupBar& bar, const ContactFacts& contact, NumberRule rule);

// The last steps of a lookup that found `contact` (control 5 Tag already
// written): the captions, the Add button's reference, the numbers and what
// is shown, as the item lookups end.
void ShowLinkedContact(const LookupBar& bar, const ContactFacts& contact, const std::string& name);

// An item of the given Outlook class (kClassContact...), or null when
// `object` is none or another kind.
ComPtr<IDispatch> AsItemOfClass(ComPtr<IDispatch> object, long itemClass);
// The item a lookup works on: the first of the Explorer's Selection in a
// main window, the Inspector's CurrentItem in an item window.
ComPtr<IDispatch> WindowItem(IDispatch* window, bool inExplorer);

// Tells the tests' observer of a lookup call (Lookups.h).
void TellLookupObserver(const char* name, IDispatch* window, bool inExplorer, bool dialLinks);

}  // namespace tessaroval_addin
