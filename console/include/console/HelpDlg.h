// HelpDlg: the help window (template 155), a small modal dialog that shows a
// help text handed to it, word-wrapped into a list box, beside the picture
// "help.gif" of the install folder. The set-up dialog opens it for "What's
// this?"; CloseHelpWindow closes one that is open (the main window does so
// before it handles a request of another program).
//
// The text: words separated by spaces; the word "<CR>" alone breaks the
// line. Lines hold at most 43 characters of words; a longer word is cut into
// pieces of 43 characters, each ending a line but the last, which goes on
// like any word.
//
// Source files by concern: HelpDlg.cpp (the dialog, the wrap, closing it),
// HelpDlgResources.cpp (template 155).
//
// User-interface thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "afx/dialog.h"
#include "afx/list_box.h"
#include "client/Picture.h"

namespace kt::console {

enum HelpDlgIds : UINT {
  IDD_HELP = 155,
  IDC_HELP_TEXT = 1141,
};

// What the dialog keeps of a text; the rest is cut.
inline constexpr std::size_t kHelpTextMax = 20000;
// What a line takes before the next word starts a new one.
inline constexpr std::size_t kHelpLineMax = 43;

// The lines of `text` as the list box shows them, each word followed by a space.
std::vector<std::string> WrapHelpText(std::string_view text);

// The help window's caption: "<AppName> Help".
std::string HelpWindowTitle();

// Posts WM_CLOSE to the top-level window captioned HelpWindowTitle(), when
// there is one.
void CloseHelpWindow();

// Registers template 155.
void RegisterHelpDlgResources();

}  // namespace kt::console

class HelpDlg : public CDialog {
 public:
  // Keeps the first kHelpTextMax characters of `text` (null: none).
  HelpDlg(CWnd* pParent, const char* text);
  ~HelpDlg() override;
  HelpDlg(const HelpDlg&) = delete;
  HelpDlg& operator=(const HelpDlg&) = delete;

  const std::string& Text() const { return m_text; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  CListBox m_list;
  CListBox* m_pList = nullptr;
  std::string m_text;

 public:
  CPicture m_logo;  // "logo.bmp": loaded, not drawn
  CPicture m_help;  // "help.gif"
};
