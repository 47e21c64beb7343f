// The add-in's options dialog: which item windows get the bar, the bar's
// type, contact lookup, call logging and, when the browser plug-in is
// installed, its two settings. OK stores the choices, Cancel drops them.
#pragma once

#include <cstdint>
#include <string>

#include "win32/window.h"

namespace tessaroval_addin {

// Control ids of the dialog's template.
inline constexpr UINT IDD_ADDIN_OPTIONS = 301;
inline constexpr int IDC_TB_EMAIL = 1001;
inline constexpr int IDC_TB_CONTACTS = 1002;
inline constexpr int IDC_TB_CALENDAR = 1003;
inline constexpr int IDC_TB_JOURNAL = 1004;
inline constexpr int IDC_TB_TASKS = 1005;
inline constexpr int IDC_TB_TYPE_MSG = 1006;
inline constexpr int IDC_TB_TYPE_STANDARD = 1007;  // option 0
inline constexpr int IDC_TB_TYPE_COMPACT = 1008;   // option 1
inline constexpr int IDC_ENABLE_LOOKUP = 1009;
inline constexpr int IDC_ENABLE_JLOG = 1010;
inline constexpr int IDC_ZL_SETTINGS = 1011;  // the frame
inline constexpr int IDC_ENABLE_ZL = 1012;
inline constexpr int IDC_ENABLE_LOOKUP_ZL = 1013;

inline constexpr char kTypeMsgRestart[] =
    "(changing this option will require a restart of Microsoft Outlook)";
inline constexpr char kTypeMsgUnavailable[] =
    "(this option is unavailable until you upgrade your Office 2000 installation with Service Pack 2 or "
    "higher)";

class OptionsDlg {
 public:
  // What the controls show, as InitDialog loads it.
  struct Model {
    std::int16_t tbEmail = 0, tbContacts = 0, tbCalendar = 0, tbJournal = 0, tbTasks = 0;
    std::int16_t enableLookup = 0, enableJLog = 0, enableZL = 0, enableLookupZL = 0;
    bool zlEnabled = false;  // the two plug-in boxes follow "Email"
    bool zlShown = false;
    bool standard = true;
    bool typeEnabled = false;
    std::string typeMsg;
    std::string caption;
  };

  // Reads the settings afresh and loads them into the dialog.
  void InitDialog();
  // Shows the dialog modally over `owner` (null: none); IDOK or IDCANCEL, -1
  // when it could not be made.
  INT_PTR Show(HWND owner = nullptr);
  const Model& Loaded() const { return model_; }

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
  void OnInitDialog(HWND dialog);
  void OnOK(HWND dialog);

  Model model_;
};

// The add-in's one dialog object, made on first use.
OptionsDlg& TheOptionsDlg();

// The add-in's resources (the options dialog), registered once under the
// add-in's own module handle.
HINSTANCE AddinResourceModule();
void RegisterAddinResources();

}  // namespace tessaroval_addin
