// What an after-call entry (an Outlook journal item, an ACT! note) says about
// a party's call, read once from the party's call-list row.
#pragma once

#include <string>

class CDialout;

namespace kt::console {

struct CallNoteFacts {
  bool completed = false;
  bool recorded = false;  // recorded and completed: an attempted call has no recording section
  std::string name;       // empty when it equals the company
  std::string company;
  std::string number;  // the dialled number of the party's default number
  std::string extension;
  int seconds = 0;        // elapsed seconds of a completed call
  std::string duration;   // "hh:mm:ss" of a completed call, the hours modulo 24; empty otherwise
  std::string recording;  // the recording's name when recorded

  // "\r\nCall Recording Id: " followed by the name in double quotes and a
  // blank, or "<unspecified>".
  std::string RecordingIdText() const;
};

CallNoteFacts ReadCallNoteFacts(CDialout& panel, int row, bool completed);

}  // namespace kt::console
