// The panel's recording: the record button, the blinking indicator and the
// service's acknowledgement of a record start or stop. Nothing changes until
// the service acknowledges; the one request outstanding is tracked, so that
// an answer the client no longer waits for (late, repeated, or for another
// conference or the other direction) changes nothing.
#include "client/LogMessage.h"
#include "client/Message.h"
#include "client/TessarovalDlg.h"
#include "console/Dialout.h"
#include "kelmo/ProtocolTypes.h"

using kt::client::RecordRequestKind;

namespace {

constexpr char kStopQuestionCaption[] = "Stop Recording?";

const char* KindName(RecordRequestKind kind) {
  switch (kind) {
    case RecordRequestKind::kStart:
      return "start";
    case RecordRequestKind::kStop:
      return "stop";
    default:
      return "none";
  }
}

}  // namespace

void CDialout::OnRecordToggle() {
  if (m_bRecording) {
    StopRecording();
  } else {
    StartRecording();
  }
}

void CDialout::StartRecording() {
  if (m_pMessage->GetConnectionState() == kt::client::kStateLoggedOut || CountActive() == 0) return;
  if (!m_pMainWnd) return;
  // The dialog gives the main window its input back when it closes.
  DisableMainWindow();
  if (!m_pMainWnd->ShowRecDlg()) m_pMainWnd->EnableWindow(TRUE);
}

void CDialout::StopRecording() {
  if (m_pMessage->GetConnectionState() == kt::client::kStateLoggedOut || !m_bRecording) return;
  const int result = m_pMessage->StopRecord();
  if (result == KTMSGERR_OK) {
    RecordRequested(RecordRequestKind::kStop);
    if (m_pMainWnd) m_pMainWnd->StartRecordAckTimer();
  } else if (result == KTMSGERR_CONNECTIONERR) {
    // No connection to stop it over: the recording is over for the client.
    m_recordRequest = {};
    ResetRecordingState();
  }
}

void CDialout::RecordRequested(RecordRequestKind kind) {
  m_recordRequest = {kind, m_pMainWnd ? m_pMainWnd->m_nSessionId : 0, false};
}

bool CDialout::AcceptRecordAnswer(int on, int session) {
  const RecordRequestKind answers = on == 1 ? RecordRequestKind::kStart : RecordRequestKind::kStop;
  const RecordRequest& asked = m_recordRequest;
  // The request must also belong to the conference shown now: one asked for
  // in a conference that has since given way to another answers nothing.
  const int current = m_pMainWnd ? m_pMainWnd->m_nSessionId : 0;
  if (asked.kind == RecordRequestKind::kNone || asked.answered || asked.kind != answers ||
      asked.session != session || asked.session != current) {
    LogMessage("@E Record %s answer for session %d ignored: the request outstanding is %s for session %d%s",
               KindName(answers), session, KindName(asked.kind), asked.session,
               asked.answered ? ", already answered" : "");
    return false;
  }
  m_recordRequest.answered = true;
  return true;
}

RecordRequestKind CDialout::ForgetRecordRequest() {
  const RecordRequestKind kind = m_recordRequest.kind;
  m_recordRequest = {};
  return kind;
}

void CDialout::OnRecordingAck() {
  if (m_recordRequest.kind == RecordRequestKind::kNone || !m_recordRequest.answered) {
    LogMessage("@E Record acknowledgement ignored: no request awaits it (OnRecordingAck())");
    return;
  }
  const RecordRequestKind kind = ForgetRecordRequest();
  if (kind == RecordRequestKind::kStart) {
    if (CountActive() == 0) {
      // The conference ended after the start was asked for: there is nothing
      // left to record, and a recording flag set now would carry over into
      // the next conference.
      if (m_pMainWnd) m_pMainWnd->StopRecordAckTimer();
      LogMessage("@E Record start acknowledgement ignored: the conference has ended (OnRecordingAck())");
      return;
    }
    if (m_pMainWnd) m_pMainWnd->OnRecordAcknowledged();
    return;
  }
  if (m_pMainWnd) m_pMainWnd->StopRecordAckTimer();
  ResetRecordingState();
  // The party list's question is moot now: answered as Yes, whose stop finds
  // nothing left to stop.
  if (HWND question = ::FindWindowA(nullptr, kStopQuestionCaption)) {
    ::PostMessageA(question, WM_COMMAND, IDYES, 0);
  }
}

void CDialout::RecordingStarted() {
  m_bRecording = 1;
  m_nRecordPhase = 1;
  SetRecFlag(-1, 1);
  // The indicator says "Recording" from now on, not from the call clock's next blink.
  if (m_pMainWnd) m_pMainWnd->ShowRecordingState(1, 0);
}

void CDialout::ResetRecordingState() {
  m_bRecording = 0;
  m_nRecordPhase = 0;
  if (m_pMainWnd) m_pMainWnd->ShowRecordingState(0, 0);
  ShowRecordOrStop(true);
}

void CDialout::BlinkRecordIndicator() {
  if (m_pMainWnd) m_pMainWnd->ShowRecordingState(1, m_nRecordPhase ? 0 : 1);
  m_nRecordPhase = !m_nRecordPhase;
}
