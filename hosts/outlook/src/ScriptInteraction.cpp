// The script's commands for what the user does in the add-ins' parts of the
// windows: command-bar clicks, message boxes, dialogs, and unloading an add-in.
#include <strings.h>

#include <cstdlib>

#include "AddinHost.h"
#include "Script.h"
#include "ScriptCommands.h"
#include "ui/headless_interaction.h"
#include "win32/controls.h"

namespace kt::outlookhost {

namespace {

// The bars of window N (an explorer or an inspector); null when none is open.
// Shared: a click may close the window whose bar it is.
std::shared_ptr<CommandBarSet> BarsOf(HostState& s, const Args& a, std::size_t i) {
  // A non-numeric N gives null, the same answer as an unknown window. Explorers are searched
  // before inspectors.
  int id = 0;
  if (!WindowArgument(a, i, 0, &id)) return nullptr;
  if (ExplorerState* e = s.FindExplorer(id)) return e->bars;
  if (InspectorState* w = s.FindInspector(id)) return w->bars;
  return nullptr;
}

// Named answers are matched without regard to case; anything else must be a decimal number from 1
// to 65535. For example, "Yes" gives IDYES and "7" gives 7, while "0" or "7x" is rejected.
bool ButtonAnswer(const std::string& text, int* answer) {
  struct Named {
    const char* name;
    int id;
  };
  static constexpr Named kAnswers[] = {{"ok", IDOK}, {"cancel", IDCANCEL}, {"yes", IDYES}, {"no", IDNO}};
  for (const Named& n : kAnswers) {
    if (strcasecmp(n.name, text.c_str()) == 0) {
      *answer = n.id;
      return true;
    }
  }
  char* end = nullptr;
  const long id = std::strtol(text.c_str(), &end, 10);
  // end equal to the start means there were no digits, and a non-null *end means there are
  // trailing characters.
  if (end == text.c_str() || *end || id <= 0 || id > 0xFFFF) return false;
  *answer = static_cast<int>(id);
  return true;
}

// a[1] is the caption and a[2] the action. A click takes four arguments; set and check take five.
std::string Dialog(HostState& s, const Args& a) {
  if (!s.interaction) return "no dialogs here";
  const std::string action = a.size() > 2 ? a[2] : "";
  const std::size_t expected = action == "click" ? 4 : 5;
  if ((action != "click" && action != "set" && action != "check") || a.size() != expected)
    return "dialog CAPTION click ID | set ID TEXT | check ID 0|1";
  char* end = nullptr;
  const long id = std::strtol(a[3].c_str(), &end, 10);
  // Unlike answer, zero is accepted here as a control id.
  if (end == a[3].c_str() || *end || id < 0 || id > 0xFFFF) return "not a control id: " + a[3];
  // Click carries no value; set passes the TEXT argument through as given.
  const std::string value = action == "click" ? std::string() : a[4];
  if (action == "check" && value != "0" && value != "1") return "check takes 0 or 1";
  s.interaction->OnModal(a[1], kt::ui::DialogControlStep(action, static_cast<int>(id), value));
  return {};
}

}  // namespace

const CommandMap& InteractionCommands() {
  static const CommandMap commands = {
      {"click",
       [](HostState& s, const Args& a, std::string*) -> std::string {
         // The argument count is checked first, because BarsOf and ClickControl index a[1] to
         // a[3].
         if (a.size() != 4) return "click N BAR PATH";
         std::shared_ptr<CommandBarSet> bars = BarsOf(s, a, 1);
         if (!bars) return "no window " + a[1];
         std::string error;
         return ClickControl(*bars, a[2], a[3], &error) ? std::string() : error;
       }},
      {"dump-bars",
       [](HostState& s, const Args& a, std::string* out) -> std::string {
         if (a.size() != 2) return "dump-bars N";
         std::shared_ptr<CommandBarSet> bars = BarsOf(s, a, 1);
         if (!bars) return "no window " + a[1];
         *out += DumpBars(*bars);
         return {};
       }},
      {"answer",
       [](HostState& s, const Args& a, std::string*) -> std::string {
         if (!s.interaction) return "no message boxes here";
         int answer = 0;
         // The count is tested before ButtonAnswer reads a[3].
         if (a.size() != 4 || !ButtonAnswer(a[3], &answer)) return "answer CAPTION TEXT ok|cancel|yes|no|ID";
         s.interaction->ExpectBox(a[1], a[2], answer);
         return {};
       }},
      {"dialog", [](HostState& s, const Args& a, std::string*) { return Dialog(s, a); }},
      {"unload",
       [](HostState& s, const Args& a, std::string*) -> std::string {
         if (a.size() != 2) return "unload PROGID";
         if (!s.addins) return "no add-ins here";
         std::string error;
         // On failure, Unload fills error, and that becomes the command's reason.
         return s.addins->Unload(a[1], &error) ? std::string() : error;
       }},
  };
  return commands;
}

}  // namespace kt::outlookhost
