/*
 * The options dialog runs in a fixed order. InitDialog reads the stored settings into model_. Show
 * runs the dialog modally and passes this object as the init parameter. DialogProc keeps that
 * pointer in DWLP_USER and sends the dialog's messages to it. OnInitDialog puts model_ onto the
 * controls, and OnOK writes the boxes back into the modGlobals settings and saves them. Cancel
 * ends the dialog without writing anything. If InitDialog has not run since the settings changed,
 * the controls show whatever model_ last held.
 */
#include "OptionsDlg.h"

#include "modGlobals.h"
#include "win32/controls.h"
#include "win32/dialog.h"

namespace tessaroval_addin {

namespace {

// Pairs a check box with the global flag that OnOK sets to 1 or 0 from it.
struct Binding {
  int id;
  std::int16_t* setting;
};

// The five toolbar boxes and their settings.
Binding ToolbarBoxes[] = {{IDC_TB_EMAIL, &modGlobals::gEnableTBEI},
                          {IDC_TB_CONTACTS, &modGlobals::gEnableTBCTI},
                          {IDC_TB_CALENDAR, &modGlobals::gEnableTBCLI},
                          {IDC_TB_JOURNAL, &modGlobals::gEnableTBJI},
                          {IDC_TB_TASKS, &modGlobals::gEnableTBTI}};

void SetCheck(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }
// Only BST_CHECKED gives 1; an unchecked or indeterminate box, or an id that is not a button,
// gives 0.
std::int16_t Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0; }
void Enable(HWND dialog, int id, bool on) {
  if (HWND control = GetDlgItem(dialog, id)) EnableWindow(control, on ? TRUE : FALSE);
}
void ShowControl(HWND dialog, int id, bool on) {
  if (HWND control = GetDlgItem(dialog, id)) ShowWindow(control, on ? SW_SHOW : SW_HIDE);
}
// The plug-in's two boxes are enabled exactly while "Email" is checked.
void FollowEmail(HWND dialog) {
  const bool email = Checked(dialog, IDC_TB_EMAIL) == 1;
  Enable(dialog, IDC_ENABLE_ZL, email);
  Enable(dialog, IDC_ENABLE_LOOKUP_ZL, email);
}
// The two type options are kept exclusive by hand: one is checked and the other cleared.
void SelectType(HWND dialog, bool standard) {
  SetCheck(dialog, IDC_TB_TYPE_STANDARD, standard);
  SetCheck(dialog, IDC_TB_TYPE_COMPACT, !standard);
}

}  // namespace

OptionsDlg& TheOptionsDlg() {
  static OptionsDlg dialog;
  return dialog;
}

void OptionsDlg::InitDialog() {
  modGlobals::GetOptions();
  modGlobals::GetPluginSettings();
  Model m;
  m.tbEmail = modGlobals::gEnableTBEI;
  m.tbContacts = modGlobals::gEnableTBCTI;
  m.tbCalendar = modGlobals::gEnableTBCLI;
  m.tbJournal = modGlobals::gEnableTBJI;
  m.tbTasks = modGlobals::gEnableTBTI;
  // Only a stored value of exactly 1 enables the plug-in boxes, the same rule FollowEmail applies
  // to the box later.
  m.zlEnabled = m.tbEmail == 1;
  m.enableLookup = modGlobals::gEnableDL;
  m.zlShown = modGlobals::gShowZL != 0;
  // When the plug-in section is hidden, its boxes load unchecked whatever is stored.
  m.enableLookupZL = m.zlShown ? modGlobals::gEnableDLZL : 0;
  m.enableZL = m.zlShown ? modGlobals::gEnableZL : 0;
  m.enableJLog = modGlobals::gEnableJLog;
  m.standard = modGlobals::gStandardToolbar == 1;
  m.typeEnabled = modGlobals::gPopupMenusSupported;
  // Without popup menu support, the type options are disabled and the message says why.
  m.typeMsg = m.typeEnabled ? kTypeMsgRestart : kTypeMsgUnavailable;
  m.caption = modGlobals::gAppName + " Options";
  model_ = m;
}

INT_PTR OptionsDlg::Show(HWND owner) {
  RegisterAddinResources();
  return DialogBoxParamA(AddinResourceModule(), MAKEINTRESOURCEA(IDD_ADDIN_OPTIONS), owner, &DialogProc,
                         reinterpret_cast<LPARAM>(this));
}

void OptionsDlg::OnInitDialog(HWND dialog) {
  const Model& m = model_;
  const std::int16_t values[] = {m.tbEmail, m.tbContacts, m.tbCalendar, m.tbJournal, m.tbTasks};
  // values lists the flags in the same order as ToolbarBoxes, so index i pairs each box with its
  // own flag.
  for (std::size_t i = 0; i < std::size(ToolbarBoxes); ++i)
    SetCheck(dialog, ToolbarBoxes[i].id, values[i] != 0);
  Enable(dialog, IDC_ENABLE_LOOKUP_ZL, m.zlEnabled);
  Enable(dialog, IDC_ENABLE_ZL, m.zlEnabled);
  SetCheck(dialog, IDC_ENABLE_LOOKUP, m.enableLookup != 0);
  SetCheck(dialog, IDC_ENABLE_LOOKUP_ZL, m.enableLookupZL != 0);
  SetCheck(dialog, IDC_ENABLE_ZL, m.enableZL != 0);
  for (int id : {IDC_ZL_SETTINGS, IDC_ENABLE_ZL, IDC_ENABLE_LOOKUP_ZL}) ShowControl(dialog, id, m.zlShown);
  SetCheck(dialog, IDC_ENABLE_JLOG, m.enableJLog != 0);
  SelectType(dialog, m.standard);
  Enable(dialog, IDC_TB_TYPE_STANDARD, m.typeEnabled);
  Enable(dialog, IDC_TB_TYPE_COMPACT, m.typeEnabled);
  SetDlgItemTextA(dialog, IDC_TB_TYPE_MSG, m.typeMsg.c_str());
  SetWindowTextA(dialog, m.caption.c_str());
}

void OptionsDlg::OnOK(HWND dialog) {
  // Each toolbar box writes straight into its global through the Binding pointer.
  for (const Binding& box : ToolbarBoxes) *box.setting = Checked(dialog, box.id);
  modGlobals::gEnableDL = Checked(dialog, IDC_ENABLE_LOOKUP);
  // The plug-in settings take the boxes only when gShowZL is exactly 1; otherwise both are forced
  // to 0.
  if (modGlobals::gShowZL == 1) {
    modGlobals::gEnableDLZL = Checked(dialog, IDC_ENABLE_LOOKUP_ZL);
    modGlobals::gEnableZL = Checked(dialog, IDC_ENABLE_ZL);
  } else {
    modGlobals::gEnableDLZL = 0;
    modGlobals::gEnableZL = 0;
  }
  modGlobals::gEnableJLog = Checked(dialog, IDC_ENABLE_JLOG);
  // An option that cannot be read leaves the standard type.
  modGlobals::gStandardToolbar =
      GetDlgItem(dialog, IDC_TB_TYPE_STANDARD) && Checked(dialog, IDC_TB_TYPE_STANDARD) == 0 ? 0 : 1;
  modGlobals::SaveOptions();
  modGlobals::SavePluginSetting();
  EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK OptionsDlg::DialogProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
  // self stays null for messages that arrive before WM_INITDIALOG stores the pointer, hence the
  // check at IDOK.
  auto* self = reinterpret_cast<OptionsDlg*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      // lparam is the OptionsDlg that Show passed; later messages read it back from here.
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      reinterpret_cast<OptionsDlg*>(lparam)->OnInitDialog(dialog);
      return TRUE;
    case WM_ACTIVATE:
      // On activation, focus returns to the dialog unless it already rests on one of its controls;
      // FALSE keeps default handling.
      if (LOWORD(wparam) != WA_INACTIVE && !IsChild(dialog, GetFocus())) SetFocus(dialog);
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK:
          if (self) self->OnOK(dialog);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case IDC_TB_EMAIL:
          // Checking or unchecking "Email" enables or disables the two plug-in boxes at once.
          FollowEmail(dialog);
          return TRUE;
        case IDC_TB_TYPE_STANDARD:
          SelectType(dialog, true);
          return TRUE;
        case IDC_TB_TYPE_COMPACT:
          SelectType(dialog, false);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace tessaroval_addin
