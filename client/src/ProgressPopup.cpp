/*
 * Shows a captioned popup with a line of text and a progress bar while the calling code does long
 * work. Create registers the window class, takes the system's message font, builds the text and
 * bar controls, sizes the window through Layout and shows it. SetRange, StepIt and SetText then
 * update the popup. PumpMessages lets queued input and painting through in short slices between
 * steps. The geometry and the step arithmetic are plain functions in kt::client, separate from the
 * window code.
 */
#include "client/ProgressPopup.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "afx/dc.h"
#include "afx/win_app.h"
#include "ui/message_wait.h"
#include "win32/images.h"
#include "win32/system_parameters.h"

namespace {

constexpr char kPopupWindowClass[] = "QVProgressPopup";
constexpr int kTextId = 11;
constexpr int kBarId = 12;
constexpr int kMargin = 10;
constexpr int kCreateWidth = 390;
constexpr int kCreateHeight = 130;
// How long one PumpMessages may run the queue.
constexpr auto kPumpSlice = std::chrono::milliseconds(20);

// Registering a second time fails with ERROR_CLASS_ALREADY_EXISTS, which counts as success, so
// every Create may call this.
bool RegisterPopupWindowClass() {
  WNDCLASSA wc{};
  wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = AfxGetInstanceHandle();
  wc.hCursor = LoadCursorA(nullptr, IDC_APPSTARTING);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = kPopupWindowClass;
  return RegisterClassA(&wc) != 0 || GetLastError() == static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS);
}

}  // namespace

namespace kt::client {

// Advances by step and wraps when the sum passes upper, restarting at step rather than at the
// lower bound: position 95, step 10, upper 100 gives 10, while 90 gives exactly 100. The sum is
// formed in long long so a position near INT_MAX cannot overflow.
int NextProgressPosition(int position, int step, int upper) {
  const long long next = static_cast<long long>(position) + step;
  if (upper < next) return step;
  return static_cast<int>(next);
}

// Places the text block above a row whose bar leaves room at the right for the cancel label. With
// width 390, 3 lines of 16, label 40 x 16 and edges 2 x 2, the text is 10..400 by 10..58 and the
// row runs 68..90. The bar is 10..342 by 70..88, and the client area is 410 x 100.
ProgressPopupLayout LayoutProgressPopup(int lines, int width, int line_height, SIZE label, SIZE edge) {
  ProgressPopupLayout layout{};
  const int right = kMargin + width;
  layout.text = RECT{kMargin, kMargin, right, kMargin + lines * line_height};

  const int label_width = label.cx + 4 * edge.cx;
  const int label_height = label.cy + 3 * edge.cy;
  const int row_top = layout.text.bottom + kMargin;
  const int row_bottom = row_top + label_height;
  layout.bar = RECT{kMargin, row_top + edge.cy, right - label_width - kMargin, row_bottom - edge.cy};

  layout.client = SIZE{right + kMargin, row_bottom + kMargin};
  return layout;
}

}  // namespace kt::client

BEGIN_MESSAGE_MAP(CProgressPopup, CWnd)
ON_MESSAGE(WM_ERASEBKGND, &CProgressPopup::OnEraseBkgnd)
END_MESSAGE_MAP()

CProgressPopup::CProgressPopup() = default;

CProgressPopup::~CProgressPopup() { CProgressPopup::DestroyWindow(); }

BOOL CProgressPopup::DestroyWindow() {
  // Only a live window is destroyed, but the font is released either way, so the destructor and a
  // failed Create can both call this.
  const BOOL destroyed = m_hWnd ? CWnd::DestroyWindow() : FALSE;
  // The controls went with the window; nothing uses the font any more.
  m_Font.DeleteObject();
  return destroyed;
}

int CProgressPopup::Create(CWnd* pParent, LPCSTR pszText, int bSmooth) {
  // One window per object: a second Create while the first window lives returns 0.
  if (m_hWnd || !RegisterPopupWindowClass()) return 0;

  NONCLIENTMETRICSA ncm{};
  ncm.cbSize = sizeof ncm;
  // If the metrics cannot be read, no font is made and the text keeps the control's default font.
  if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0))
    m_Font.CreateFontIndirect(&ncm.lfMessageFont);

  CWnd* owner = pParent ? pParent : AfxGetMainWnd();
  // This size lasts only until Layout below recomputes it from the font.
  if (!CreateEx(WS_EX_DLGMODALFRAME, kPopupWindowClass, pszText ? pszText : "", WS_POPUP | WS_CAPTION, 0, 0,
                kCreateWidth, kCreateHeight, owner ? owner->m_hWnd : nullptr, nullptr)) {
    m_Font.DeleteObject();
    return 0;
  }

  const CRect none(0, 0, 0, 0);
  if (!m_Text.Create("", WS_CHILD | WS_VISIBLE | SS_NOPREFIX | SS_LEFTNOWORDWRAP, none, this, kTextId) ||
      !m_Bar.Create(WS_CHILD | WS_VISIBLE | (bSmooth ? PBS_SMOOTH : 0u), none, this, kBarId)) {
    // A window without its controls would be shown by the first step.
    DestroyWindow();
    return 0;
  }
  if (m_Font.m_hObject) m_Text.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_Font.m_hObject), FALSE);

  // The text is laid out kCreateWidth wide, so the finished window is wider than the size it was
  // created with.
  Layout(m_nLines, kCreateWidth);
  Show();
  return 1;
}

// Measures with the popup's font selected: the height of "M" gives the line height, and the cancel
// label plus two spaces gives the room kept beside the bar. The window is then resized to the
// wanted client size plus its frame (window size minus client size), and centred.
void CProgressPopup::Layout(int nLines, int nWidth) {
  CSize letter;
  CSize label_extent;
  {
    CClientDC dc(this);
    CFont* old = m_Font.m_hObject ? dc.SelectObject(&m_Font) : nullptr;
    letter = dc.GetTextExtent("M", 1);
    label_extent = dc.GetTextExtent(std::string(m_pszCancelLabel) + "  ");
    if (old) dc.SelectObject(old);
  }
  const auto layout =
      kt::client::LayoutProgressPopup(nLines, nWidth, letter.cy, label_extent,
                                      SIZE{GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE)});
  m_Text.MoveWindow(&layout.text);
  m_Bar.MoveWindow(&layout.bar);

  CRect window;
  CRect client;
  GetWindowRect(&window);
  GetClientRect(&client);
  SetWindowPos(nullptr, 0, 0, window.Width() - client.Width() + layout.client.cx,
               window.Height() - client.Height() + layout.client.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CenterWindow();
}

void CProgressPopup::Show() {
  // Nothing is done for a window already shown, so each step can call this cheaply.
  if (IsWindowVisible()) return;
  ModifyStyle(0, WS_VISIBLE);
  SetForegroundWindow();
  ShowWindow(SW_SHOW);
  // RDW_UPDATENOW paints at once, as the caller may not return to a message loop before the next
  // step.
  RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CProgressPopup::SetRange(int nLower, int nUpper, int nStep) {
  // The range is also kept in members, because StepIt computes positions itself instead of asking
  // the bar.
  if (!m_hWnd) return;
  m_Bar.SetRange32(nLower, nUpper);
  m_Bar.SetStep(nStep);
  m_nLower = nLower;
  m_nUpper = nUpper;
  m_nStep = nStep;
}

int CProgressPopup::StepIt() {
  // Without a window the position is not advanced.
  if (!m_hWnd) return m_nPos;
  m_nPos = kt::client::NextProgressPosition(m_nPos, m_nStep, m_nUpper);
  // Showing on every step brings back a popup that was hidden.
  Show();
  Invalidate();
  RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  m_Bar.SetPos(m_nPos);
  return m_nPos;
}

void CProgressPopup::SetText(LPCSTR pszFormat, ...) {
  if (!m_hWnd || !pszFormat) return;
  char buffer[512];
  va_list args;
  va_start(args, pszFormat);
  // Output longer than 511 characters is cut short by vsnprintf; a formatting error leaves the
  // text empty.
  const int written = std::vsnprintf(buffer, sizeof buffer, pszFormat, args);
  va_end(args);
  if (written < 0) buffer[0] = '\0';
  m_Text.SetWindowText(buffer);
}

void CProgressPopup::PumpMessages() {
  if (!m_hWnd) return;
  // The display's turn first, as the message loop gives it: the screen shows
  // the last step, and what the person did meanwhile becomes messages.
  kt::ui::BreatheBeforeTaking();
  const auto until = std::chrono::steady_clock::now() + kPumpSlice;
  MSG msg;
  // At least one queued message is handled per call, since the time is checked only after a
  // dispatch.
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The caller's loop (or the application's) must still see it.
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    CWinApp* app = AfxGetApp();
    // A message that the application's PreTranslateMessage consumes is neither translated nor
    // dispatched here.
    if (!app || !app->PreTranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
    // Messages that keep coming (a flood of reports) wait for the next call:
    // the caller's work goes on.
    if (std::chrono::steady_clock::now() >= until) return;
  }
}

// Fills the whole client area with the button face colour and returns TRUE so the background is
// not erased again.
LRESULT CProgressPopup::OnEraseBkgnd(WPARAM wParam, LPARAM) {
  CRect area;
  GetClientRect(&area);
  ::FillRect(reinterpret_cast<HDC>(wParam), &area, GetSysColorBrush(COLOR_BTNFACE));
  return TRUE;
}
