// The help window: its text wrapped into the list box, the two pictures
// (the help picture drawn at the left), and the free function that closes
// an open one.
#include "console/HelpDlg.h"

#include <cstring>

#include "client/SettingsStore.h"
#include "client/TessarovalApp.h"
#include "client/TessarovalDlg.h"
#include "qvshared/QvSettings.h"
#include "win32/utf8.h"

namespace kt::console {
namespace {

constexpr std::string_view kLineBreak = "<CR>";

// Where an over-long word is cut: after kHelpLineMax bytes, moved back so
// that no character of several bytes is split.
std::size_t PieceLength(std::string_view word) {
  const std::size_t cut = kt::text::Utf8CutLength(word, kHelpLineMax);
  return cut > 0 ? cut : kHelpLineMax;
}

}  // namespace

std::vector<std::string> WrapHelpText(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  const auto end_line = [&] {
    lines.push_back(line);
    line.clear();
  };
  const auto add_word = [&](std::string_view word) {
    while (word.size() > kHelpLineMax) {
      if (!line.empty()) end_line();
      const std::size_t cut = PieceLength(word);
      lines.emplace_back(word.substr(0, cut));
      word.remove_prefix(cut);
    }
    if (!line.empty() && line.size() + word.size() > kHelpLineMax) end_line();
    line += word;
    line += ' ';
  };
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    at = end;
    if (word == kLineBreak) {
      end_line();
    } else if (word.find(kLineBreak) != std::string_view::npos) {
      end_line();
      add_word(word);
    } else {
      add_word(word);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string HelpWindowTitle() {
  const CTessarovalDlg* main = kt::client::TheMainWindow();
  const std::string app =
      main ? std::string(main->m_settings.m_szAppName) : kt::client::ReadSettingText(qv_settings::AppName);
  return app + " Help";
}

void CloseHelpWindow() {
  if (HWND help = ::FindWindowA(nullptr, HelpWindowTitle().c_str())) ::PostMessageA(help, WM_CLOSE, 0, 0);
}

}  // namespace kt::console

using namespace kt::console;

BEGIN_MESSAGE_MAP(HelpDlg, CDialog)
ON_WM_PAINT()
END_MESSAGE_MAP()

HelpDlg::HelpDlg(CWnd* pParent, const char* text) : CDialog(IDD_HELP, pParent) {
  if (text) m_text.assign(text, ::strnlen(text, kHelpTextMax));
}

HelpDlg::~HelpDlg() = default;

void HelpDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BOOL HelpDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(HelpWindowTitle().c_str());
  m_logo.LoadFile(kt::client::InstallFilePath("logo.bmp").c_str());
  m_help.LoadFile(kt::client::InstallFilePath("help.gif").c_str());
  if (m_list.SubclassDlgItem(IDC_HELP_TEXT, this)) {
    m_pList = &m_list;
    // At the end, in this order: the sorted style does not reorder an insert.
    for (const std::string& line : WrapHelpText(m_text)) m_pList->InsertString(-1, line.c_str());
  }
  return TRUE;
}

void HelpDlg::OnPaint() {
  CPaintDC dc(this);
  Default();
  RECT client{};
  GetClientRect(&client);
  m_help.PaintInDialogCorner(&dc, client);
}
