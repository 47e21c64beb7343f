// The "Moderator" page: the moderator form of the set-up dialog on a page of
// its own (kModprefsFormIds), checked and stored by ValidateAndSaveModerator.
// While a party is dialling or on the call the form is read-only; OK then
// stores the values it was loaded with again.
#include <string>

#include "client/ModeratorInfo.h"
#include "client/PrefsPages.h"
#include "client/TessarovalDlg.h"
#include "client/Validation.h"
#include "win32/controls.h"

using namespace kt::client;

namespace {

constexpr const ModeratorFormIds& kIds = kModprefsFormIds;
// The edit boxes (name, company, the five numbers, the three extensions),
// with their limits.
constexpr UINT kEditBoxes[10] = {kIds.name,          kIds.company,      kIds.numbers[0], kIds.numbers[1],
                                 kIds.numbers[2],    kIds.numbers[3],   kIds.numbers[4], kIds.extensions[0],
                                 kIds.extensions[1], kIds.extensions[4]};
constexpr int kLimits[10] = {kModeratorNameLimit,     kModeratorNameLimit,      kModeratorNumberLimit,
                             kModeratorNumberLimit,   kModeratorNumberLimit,    kModeratorNumberLimit,
                             kModeratorNumberLimit,   kModeratorExtensionLimit, kModeratorExtensionLimit,
                             kModeratorExtensionLimit};

// A stored number as the page shows it; the placeholder of a moderator never
// set up is no number and leaves the box empty.
std::string ShownNumber(std::string number) {
  if (number == kNoNumber) return {};
  FormatPhoneNumber(number);
  return number;
}

}  // namespace

Modprefs::Modprefs(CTessarovalDlg& main) : PrefsPage(IDD_MODPREFS, main) {}

Modprefs::~Modprefs() {
  if (m_hWnd) DestroyWindow();
}

std::span<const UINT> Modprefs::EditBoxes() const { return kEditBoxes; }

std::span<const UINT> Modprefs::OtherFramedControls() const { return kIds.radios; }

void Modprefs::LoadPage() {
  for (std::size_t i = 0; i < std::size(kEditBoxes); ++i) {
    ::SendDlgItemMessageA(m_hWnd, static_cast<int>(kEditBoxes[i]), EM_LIMITTEXT,
                          static_cast<WPARAM>(kLimits[i]), 0);
    SetDlgItemText(static_cast<int>(kEditBoxes[i]), "");
  }
  for (UINT radio : kIds.radios) Tick(radio, false);

  char name[128] = {};
  char company[128] = {};
  m_main.GetModeratorNameCompany(name, sizeof name, company, sizeof company);
  ModeratorNumbers numbers;
  int def = m_main.GetModeratorNumbers(numbers);

  std::string shown_name = name;
  StripPlaceholderStars(shown_name);
  SetDlgItemText(static_cast<int>(kIds.name), shown_name.c_str());
  SetDlgItemText(static_cast<int>(kIds.company), company);
  int first_stored = 0;
  for (int row = 0; row < 5; ++row) {
    const std::string number = ShownNumber(NumberOfType(numbers, row + 1));
    SetDlgItemText(static_cast<int>(kIds.numbers[row]), number.c_str());
    if (!number.empty() && first_stored == 0) first_stored = row + 1;
    if (const std::string* extension = ExtensionOfType(numbers, row + 1))
      SetDlgItemText(static_cast<int>(kIds.extensions[row]), extension->c_str());
  }
  if (def < 1 || def > 5) def = first_stored != 0 ? first_stored : 1;
  Tick(kIds.radios[def - 1], true);

  // Read-only while a call is going on.
  const bool locked = m_main.PartyDialing() || m_main.AnyPartyActive();
  for (UINT id : kEditBoxes) Enable(id, !locked);
  for (UINT id : kIds.radios) Enable(id, !locked);
}

bool Modprefs::ValidatePage() { return ValidateAndSaveModerator(*this, kIds, m_main); }
