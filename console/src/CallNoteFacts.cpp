// The facts of a party's call that the after-call entries write.
#include "CallNoteFacts.h"

#include <cstdio>

#include "console/Dialout.h"

namespace kt::console {

// The choice rests only on whether `recording` is empty, and ReadCallNoteFacts leaves it empty for
// any call that is not recorded or when the panel has no main window.
std::string CallNoteFacts::RecordingIdText() const {
  return "\r\nCall Recording Id: " +
         (recording.empty() ? std::string("<unspecified>") : "\"" + recording + "\" ");
}

CallNoteFacts ReadCallNoteFacts(CDialout& panel, int row, bool completed) {
  CPartyList& parties = panel.Parties();
  CallNoteFacts facts;
  facts.completed = completed;
  parties.GetName(row, facts.name);
  parties.GetCompany(row, facts.company);
  // With the name cleared, ShowsParty matches only a contact whose name field is empty, and
  // SearchDatabase searches by company.
  if (facts.name == facts.company) facts.name.clear();
  parties.GetDialNumber(row, facts.number, facts.extension);
  facts.recorded = completed && parties.GetRecFlag(row) != 0;
  if (completed) {
    // A negative start is clamped to 0. The hours wrap at 24: 90061 s gives 25 h, 1 min, 1 s,
    // which is written "01:01:01".
    facts.seconds = std::max(0, parties.GetStartSecs(row));
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", (facts.seconds / 3600) % 24, (facts.seconds / 60) % 60,
                  facts.seconds % 60);
    facts.duration = text;
  }
  if (facts.recorded && panel.MainWindow()) {
    // The buffer starts zeroed, so `recording` is empty if nothing is written into it.
    char recording[256] = {};
    panel.MainWindow()->GetRecordingName(recording, sizeof recording);
    facts.recording = recording;
  }
  return facts;
}

}  // namespace kt::console
