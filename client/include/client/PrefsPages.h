// The pages of the Preferences dialog (PrefsDlg): borderless child dialogs
// that sit on the dialog's tab control, each loaded from the main window when
// the dialog opens and checked or stored by the dialog's OK. They keep no
// settings of their own.
//
//   index  tab          page           template
//   0      "Security"   Securityprefs  183  saved log-in
//   1      "Moderator"  Modprefs       182  moderator name and numbers
//   2      "General"    Genprefs       181  tray icon (and two hidden settings)
//   3      "Network"    NetworkPrefs   305  server and proxy (NetworkPrefs.h)
//   5      (no tab)     Meetmeprefs    184  Meet-Me moderator security
//
// What every page does alike is here, for NetworkPrefs too: PlacePage on
// the dialog's tab area, SkinEditBoxes, RepaintEditFrames after painting, and
// ForwardToPrefs for Enter and Esc typed in a page.
//
// Source files: PrefsDlgPage.cpp (the common part), Securityprefs.cpp,
// Modprefs.cpp, Genprefs.cpp, Meetmeprefs.cpp; their templates are in
// PrefsDlgResources.cpp.
//
// User-interface thread only.
#pragma once

#include <span>

#include "afx/dialog.h"
#include "client/ModeratorForm.h"

class CTessarovalDlg;

namespace kt::client {

enum PrefsPageIds : UINT {
  IDD_GENPREFS = 181,
  IDD_MODPREFS = 182,
  IDD_SECURITYPREFS = 183,
  IDD_MEETMEPREFS = 184,
  // Genprefs.
  IDC_GEN_TRAY = 1181,
  IDC_GEN_AUTOEXT_YES = 1184,
  IDC_GEN_AUTOEXT_NO = 1185,
  IDC_GEN_CONTACT_MGR = 1246,
  // Securityprefs.
  IDC_SEC_PASSCODE = 1046,
  IDC_SEC_USERID = 1048,
  IDC_SEC_HELP = 1074,
  IDC_SEC_PROMPT = 1187,
  IDC_SEC_AUTO = 1188,
  // Meetmeprefs.
  IDC_MEETME_ON = 1189,
  IDC_MEETME_OFF = 1190,
};

// Edit limits of the Security page.
inline constexpr int kUserIdLimit = 63;
inline constexpr int kPasscodeLimit = 20;

// Moves `page`, a child of the Preferences dialog, onto the dialog's tab
// area: centred across it and 1.5 % of its width to the right, 7 % of its
// height down, keeping its own size. Does nothing for a page of another parent.
void PlacePage(CDialog& page);
// Skins the edit boxes `ids` of `page` as "EditLgt".
void SkinEditBoxes(CWnd& page, std::span<const UINT> ids);
// Asks the controls `ids` of `page` to redraw their frames, so that the skin
// draws them again; a page calls it after its own painting.
void RepaintEditFrames(CWnd& page, std::span<const UINT> ids);
// Hands IDOK or IDCANCEL of `page` to the Preferences dialog (its parent),
// whose OK or Cancel then runs.
void ForwardToPrefs(CWnd& page, UINT command);

// What the four pages below share: placement and skinning once the window
// exists, the frames redrawn after painting, Enter and Esc forwarded.
class PrefsPage : public CDialog {
 public:
  PrefsPage(UINT template_id, CTessarovalDlg& main) : CDialog(template_id), m_main(main) {}

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override { ForwardToPrefs(*this, IDOK); }
  void OnCancel() override { ForwardToPrefs(*this, IDCANCEL); }
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

  // The page's edit boxes (skinned and redrawn) and further controls whose
  // frames are redrawn after painting.
  virtual std::span<const UINT> EditBoxes() const = 0;
  virtual std::span<const UINT> OtherFramedControls() const { return {}; }
  // The page's controls by id: whether ticked, ticking, enabling.
  bool Ticked(UINT id) const;
  void Tick(UINT id, bool ticked);
  void Enable(UINT id, bool enable);

  CTessarovalDlg& m_main;
};

}  // namespace kt::client

// Page 2: the tray icon; the extension dialling radios and the contact
// manager list are hidden and only carry their stored values through a save.
class Genprefs : public kt::client::PrefsPage {
 public:
  explicit Genprefs(CTessarovalDlg& main);
  ~Genprefs() override;
  Genprefs(const Genprefs&) = delete;
  Genprefs& operator=(const Genprefs&) = delete;

  void LoadPage();
  // Stores the three values; never refuses.
  void SavePage();

 protected:
  BOOL OnInitDialog() override;
  std::span<const UINT> EditBoxes() const override { return {}; }
};

// Page 0: the saved log-in (user id, passcode, automatic log-in).
class Securityprefs : public kt::client::PrefsPage {
 public:
  explicit Securityprefs(CTessarovalDlg& main);
  ~Securityprefs() override;
  Securityprefs(const Securityprefs&) = delete;
  Securityprefs& operator=(const Securityprefs&) = delete;

  void LoadPage();
  // Checks the user id and the passcode and, when they pass, saves them
  // (SavePage); false after a warning, with the offending box selected and
  // focused.
  bool ValidatePage();
  // Stores the log-in when both the user id and the passcode are given;
  // otherwise nothing, not even the automatic log-in choice.
  void SavePage();

 protected:
  std::span<const UINT> EditBoxes() const override;

 private:
  // A warning captioned "Log In", then box `id` selected and focused.
  bool Refuse(UINT id, const char* text);
};

// Page 1: the moderator form; read-only while a call is going on.
class Modprefs : public kt::client::PrefsPage {
 public:
  explicit Modprefs(CTessarovalDlg& main);
  ~Modprefs() override;
  Modprefs(const Modprefs&) = delete;
  Modprefs& operator=(const Modprefs&) = delete;

  void LoadPage();
  // ValidateAndSaveModerator on this page's boxes: true when it stored them.
  bool ValidatePage();

 protected:
  std::span<const UINT> EditBoxes() const override;
  std::span<const UINT> OtherFramedControls() const override;
};

// Page 5 (no tab, never shown by the client): Meet-Me moderator security,
// always read-only.
class Meetmeprefs : public kt::client::PrefsPage {
 public:
  explicit Meetmeprefs(CTessarovalDlg& main);
  ~Meetmeprefs() override;
  Meetmeprefs(const Meetmeprefs&) = delete;
  Meetmeprefs& operator=(const Meetmeprefs&) = delete;

  void LoadPage();
  // Stores "On" only while its radio is enabled, which it never is.
  void SavePage();

 protected:
  std::span<const UINT> EditBoxes() const override { return {}; }
};
