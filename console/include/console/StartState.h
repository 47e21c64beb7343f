// The life of a conference start, from its request to the end of what it
// started: the one place that the conference panel's buttons, its hint, its
// boxes and the handling of the service's answer read what became of it.
// Plain code: the panel owns the timers and sends the requests.
//
//   ended --Sent--> waiting --answer--> up --end--> ended
//                      |
//                      +--Cancel--> cancelled --+--answer naming a conference--> (its end sent) --+
//                      +--GiveUp--> given up ---+                                                  |
//                                               +--refusal, answer naming none, end's answer ------+--> ended
//
// One start at a time: while a start waits, or one cancelled or given up has
// its answer (or its end's answer) still to come, no other start goes out.
// The service's answers name no request, so a second start sent meanwhile
// could take the first one's answer; a start asked for then is queued and
// goes once the one before it is settled.
#pragma once

namespace kt::console {

enum class StartPhase { kEnded, kWaiting, kUp, kCancelled, kGivenUp };

// A report of the moderator's leg (leg 0) as it bears on the start.
enum class ModeratorReport {
  kConference,  // a conference is under way: the call-back dials, rings, is busy or is on
  kRefused,     // the service refused the start
  kEnded,       // the conference ended (the moderator's leg dropped)
  kOther,       // anything else (the version answer also comes as leg 0)
};

// What the panel does with a report of the moderator's leg.
enum class ReportOutcome {
  kShow,           // applied to the rows and the buttons as every report is
  kEndConference,  // the answer of a start cancelled or given up: its conference is ended at the service
  kSettled,        // the cancelled or given-up start is over (nothing to end, or its end answered)
  kDrop,           // a report of a cancelled or given-up start's conference: nothing shows it
};

// The report a call state of the moderator's leg makes.
ModeratorReport ClassifyModeratorReport(int call_state);

class StartState {
 public:
  StartPhase Phase() const { return phase_; }
  // The start waits for its answer.
  bool Waiting() const { return phase_ == StartPhase::kWaiting; }
  // A start is at the service whose answer, or whose end's answer, is still
  // to come: no other start may be sent.
  bool Unsettled() const {
    return phase_ == StartPhase::kWaiting || phase_ == StartPhase::kCancelled ||
           phase_ == StartPhase::kGivenUp;
  }
  // The DataId of the party the start asked for (dialled once the moderator
  // answers); 0 when no start was sent.
  int Party() const { return party_; }
  // The DataId of the party of a start asked for while an earlier one is
  // settled; 0 when none is queued.
  int Queued() const { return queued_; }
  // The start that a cancelled or given-up start's answer named has been
  // asked to end.
  bool EndSent() const { return end_sent_; }

  // A start for the party `data_id` went to the service: waiting. The queue
  // is emptied (the queued start is the one sent).
  void Sent(int data_id);
  // The person asks for a start while an earlier one is unsettled.
  void Queue(int data_id) { queued_ = data_id; }
  // The person cancels the start that waits, and the start queued behind an
  // earlier one: answers whether there was either.
  bool Cancel();
  // The start waited its full time unanswered: false when it was not waiting.
  bool GiveUp();
  // The start waiting counts as answered (its party's row has a report).
  void Answered();
  // A report of the moderator's leg; `session` is the conference it names
  // (0 for none). Moves the phase and says what the report leads to.
  ReportOutcome OnModeratorReport(ModeratorReport report, int session);
  // The conference is over or the session that sent the start is gone; a
  // queued start stays queued.
  void End();

 private:
  StartPhase phase_ = StartPhase::kEnded;
  int party_ = 0;
  int queued_ = 0;
  bool end_sent_ = false;
};

// The log's word for a phase ("waiting", "given up", ...).
const char* StartPhaseName(StartPhase phase);

}  // namespace kt::console
