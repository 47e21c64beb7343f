// The network's event records reach the main window as posted messages from
// the library's dispatcher thread; each is handed to the conference panel on
// the user-interface thread, unless its session has been logged out since.
// Also the version answer's values (its message: TessarovalDlgUpdate.cpp).
#include <memory>

#include "client/LogMessage.h"
#include "client/MainWindowMessages.h"
#include "client/Message.h"
#include "client/PendingRequest.h"
#include "client/ServerLines.h"
#include "client/SessionEvent.h"
#include "client/TessarovalDlg.h"
#include "ui/cross_process.h"
#include "win32/clock.h"

using namespace kt::client;

namespace {

// The wParam of a WM_SESSION_EVENT dispatched within a slice of records:
// its handler takes that one record; the slice goes on in the handler that
// dispatched it. (The route posts its messages with 0.)
constexpr WPARAM kTakenInSlice = 1;

}  // namespace

LRESULT CTessarovalDlg::OnSessionEvent(WPARAM wParam, LPARAM lParam) {
  const std::uint64_t slice_end = kt::clock::Get().Ticks() + kSessionEventSliceMs;
  // Only the panel's session posts event records.
  if (!m_pDialout || !HandleOneSessionEvent(lParam)) {
    // Another program may post the message at will: the line counts against
    // the budget of the lines others decide.
    const ServerCausedLines lines;
    LogMessage("Event ignored: not posted by this client's session (OnSessionEvent())");
    return 0;
  }
  if (wParam == kTakenInSlice) return 0;
  // While the next record's message is the first in the queue, the records
  // are taken one after the other for a slice of time: a message posted
  // meanwhile (input too) or a timer due ends it at once (a message sent from
  // another thread is answered between two records), and the drawing waits
  // for its end, so that the rows a record changed are drawn once a slice,
  // not once a record. Each record's message still goes through the window's
  // procedure.
  MSG next;
  while (m_pDialout && kt::clock::Get().Ticks() < slice_end &&
         !PeekMessage(&next, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE) && TakeNextSessionEvent(next)) {
    next.wParam = kTakenInSlice;
    DispatchMessage(&next);
  }
  // The next record's message is queued already, and posted messages come
  // before drawing and timers: those due get their turn between two slices,
  // so that a flood starves neither.
  if (m_pDialout && m_pDialout->Session().EventRoute().Pending() > 0) LetPaintAndTimersIn();
  WatchCoalescedEvents();
  return 0;
}

bool CTessarovalDlg::HandleOneSessionEvent(LPARAM lparam) {
  // How many events come is the server's choice, and so is how many lines
  // their handling logs.
  ServerCausedLines server_lines;
  // A repeat of this notice from the take on, while it is handled (its box
  // may be up), is counted, not queued.
  const SessionEventRoute::Taken taken = m_pDialout->Session().EventRoute().TakeToHandle(lparam);
  if (!taken.event) return false;
  if (taken.event->generation != m_pDialout->Session().SessionGeneration()) {
    LogMessage("Event of an ended session dropped (OnSessionEvent())");
    return true;
  }
  m_pDialout->HandleSessionEvent(*taken.event);
  return true;
}

bool CTessarovalDlg::TakeNextSessionEvent(MSG& msg) {
  if (!PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE) || msg.hwnd != m_hWnd ||
      msg.message != WM_SESSION_EVENT) {
    return false;
  }
  return PeekMessage(&msg, m_hWnd, WM_SESSION_EVENT, WM_SESSION_EVENT, PM_REMOVE) != FALSE;
}

void CTessarovalDlg::LetPaintAndTimersIn() {
  // Bounded: a timer's handler may make another one due.
  MSG msg;
  for (int i = 0; i < kPaintAndTimersPerSlice && GetQueueStatus(QS_PAINT | QS_TIMER) != 0; ++i) {
    if (!PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE) &&
        !PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
      break;
    }
    DispatchMessage(&msg);
  }
}

void CTessarovalDlg::WatchCoalescedEvents() {
  if (m_nCoalescedReportTimer || !m_pDialout) return;
  const SessionEventRoute::Coalesced now = m_pDialout->Session().EventRoute().CoalescedSoFar();
  if (!m_coalescedReport.Unsaid(now)) return;
  m_nCoalescedReportTimer = SetTimer(kCoalescedReportTimer, CoalescedReport::kTickMs);
  m_coalescedReport.Begin(now, kt::clock::Get().Ticks());
}

void CTessarovalDlg::OnCoalescedReportTick() {
  if (!m_pDialout ||
      m_coalescedReport.Tick(m_pDialout->Session().EventRoute().CoalescedSoFar(), kt::clock::Get().Ticks())) {
    KillTimer(m_nCoalescedReportTimer);
    m_nCoalescedReportTimer = 0;
  }
}

void CTessarovalDlg::SetLatestVersions(const char* first, const char* second, const char* third,
                                       const char* fourth, const int* mandatory) {
  CopyField(m_szLatestVersion[0], first ? first : "");
  CopyField(m_szLatestVersion[1], third ? third : "");
  CopyField(m_szLatestVersion[2], second ? second : "");
  CopyField(m_szLatestVersion[3], fourth ? fourth : "");
  if (mandatory) m_bUpdateMandatory = *mandatory;
}

void CTessarovalDlg::OnDestroy() {
  // Other programs stop finding this window before it goes: a copy started
  // now takes over instead of sending to a window that is gone.
  m_instanceChecker.WithdrawPublication();
  kt::ui::SetCopyDataAnswer(m_hWnd, nullptr);
  ForgetMainWindowHandle();
  DropQueuedSessionEvents();
  DropRequests();
  CDialog::OnDestroy();
}

void CTessarovalDlg::DropQueuedSessionEvents() {
  // First no new record may come, then the queued ones go.
  Message* session = Session();
  if (session) session->SetEventWindow(nullptr);
  MSG msg;
  while (PeekMessage(&msg, m_hWnd, WM_SESSION_EVENT, WM_SESSION_EVENT, PM_REMOVE)) {
    // The message for the records waiting: they are freed below.
  }
  const std::size_t dropped = session ? session->EventRoute().DropWaiting() : 0;
  // What the flood merged or replaced is said before the window goes.
  if (session) m_coalescedReport.Flush(session->EventRoute().CoalescedSoFar());
  if (dropped > 0) {
    LogMessage("%zu event(s) dropped: the main window is closing (OnDestroy())", dropped);
  }
}
