// The panel's recording: the record button, the blinking indicator and the
// server's acknowledgement of a record start or stop.
#include "client/LogMessage.h"
#include "console/Dialout.h"


void CDialout::OnRecordToggle() { LogMessage("Recording is not available yet (OnRecordToggle())"); }

void CDialout::StartRecording() { LogMessage("Recording is not available yet (StartRecording())"); }

void CDialout::StopRecording() { LogMessage("Recording is not available yet (StopRecording())"); }

void CDialout::BlinkRecordIndicator() {}

void CDialout::OnRecordingAck() { LogMessage("Recording is not available yet (OnRecordingAck())"); }
