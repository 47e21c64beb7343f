/*
 * Parses and runs single lines of a small text command language against a Host and its Store.
 * SplitCommand breaks a line into words, honouring double quotes and the \r, \n and \" escapes
 * inside them. RunCommand passes "dump" to Dump and every other command to Run, which creates
 * records, sets fields, adds group members, opens views, selects rows and writes settings. Each
 * command answers with "ok", a new record id or an "error: ..." text, followed by a newline. Dump
 * writes the host's whole state as text, quoting values with Escape so that SplitCommand can read
 * them back.
 */
#include "act_host/script.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "act/dispids.h"

namespace kt::act_host {

namespace {

// Backslash, CR, LF and double quote become two-character escapes so a value fits inside quotes on
// one line. For example, a"b turns into a\"b, and SplitCommand turns that back into a"b.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '"':
        out += "\\\"";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Shared by "view" and "close-view". It maps each command word to a host view type.
const std::map<std::string, int>& ViewNames() {
  static const std::map<std::string, int> names{{"contact", kContactView},
                                                {"list", kContactListView},
                                                {"groups", kGroupsView},
                                                {"tasks", kTaskView},
                                                {"email", kEmailView}};
  return names;
}

// The empty case is rejected first: strtol would stop at the start, leave end on the terminator
// and report success with 0. Any trailing character fails, so "12x" is false and "-3" is true.
bool ParseLong(const std::string& text, long* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  *out = std::strtol(text.c_str(), &end, 10);
  return *end == '\0';
}

// Fields given as N=value; false (with *error) on a word of another form.
bool ParseFields(const std::vector<std::string>& words, std::size_t from,
                 std::vector<std::pair<long, std::string>>* fields, std::string* error) {
  // Only the first '=' splits a word, so "2=a=b" gives field 2 with value "a=b". "=x" fails
  // because its number part is empty.
  for (std::size_t i = from; i < words.size(); ++i) {
    const auto eq = words[i].find('=');
    long number = 0;
    if (eq == std::string::npos || !ParseLong(words[i].substr(0, eq), &number)) {
      *error = "not a field: " + words[i];
      return false;
    }
    fields->emplace_back(number, words[i].substr(eq + 1));
  }
  return true;
}

// Fields are written in order and the loop stops at the first failure. Fields written before it
// stay written.
bool SetFields(Store& store, const std::string& id, const std::vector<std::pair<long, std::string>>& fields,
               std::string* error) {
  for (const auto& [number, value] : fields) {
    if (!store.SetField(id, number, value)) {
      *error = store.LastError();
      return false;
    }
  }
  return true;
}

// False when the id names no record.
bool IsType(Store& store, const std::string& id, RecordType type) {
  auto record = store.Get(id);
  return record && record->type == type;
}

// words must not be empty; RunCommand returns before calling Run on a blank line.
std::string Run(Host& host, const std::vector<std::string>& words) {
  Store& store = host.store();
  const std::string& command = words[0];
  const std::size_t n = words.size();
  std::string error;
  // An activity is owned by the contact named in word 1, and its fields start at word 2. A group
  // takes exactly one word, its name, so it parses no N=value words. A contact has no owner and
  // takes fields from word 1.
  if (command == "contact" || command == "activity" || command == "group") {
    std::string owner;
    std::size_t from = 1;
    RecordType type = RecordType::kContact;
    if (command == "activity") {
      if (n < 2 || !IsType(store, words[1], RecordType::kContact)) return "error: no such contact";
      owner = words[1];
      from = 2;
      type = RecordType::kActivity;
    } else if (command == "group") {
      if (n != 2) return "error: group NAME";
      type = RecordType::kGroup;
      from = 2;
    }
    std::vector<std::pair<long, std::string>> fields;
    // Fields are parsed before the record is added, so a malformed word creates nothing.
    if (!ParseFields(words, from, &fields, &error)) return "error: " + error;
    if (type == RecordType::kActivity)
      fields.emplace(fields.begin(), kt::act::field::kContactRecordId, owner);
    if (type == RecordType::kGroup) fields.emplace_back(kt::act::field::kName, words[1]);
    // The record is created before its fields are set. If SetFields then fails, the record stays,
    // but its id is not returned.
    const std::string id = store.Add(type, owner);
    if (id.empty()) return "error: " + store.LastError();
    return SetFields(store, id, fields, &error) ? id : "error: " + error;
  }
  if (command == "set") {
    if (n < 2 || !store.Get(words[1])) return "error: no such record";
    std::vector<std::pair<long, std::string>> fields;
    if (!ParseFields(words, 2, &fields, &error)) return "error: " + error;
    return SetFields(store, words[1], fields, &error) ? "ok" : "error: " + error;
  }
  // Members are checked and added one at a time, so an error leaves the earlier ones added.
  // AddMember ignores a member the group already has, so repeating one still answers "ok".
  if (command == "member") {
    if (n < 3 || !IsType(store, words[1], RecordType::kGroup)) return "error: no such group";
    for (std::size_t i = 2; i < n; ++i) {
      if (!IsType(store, words[i], RecordType::kContact) && !IsType(store, words[i], RecordType::kActivity)) {
        return "error: no such contact or activity: " + words[i];
      }
      if (!store.AddMember(words[1], words[i])) return "error: " + store.LastError();
    }
    return "ok";
  }
  if (command == "view" || command == "close-view") {
    // Needs exactly two words. Any other count is looked up as not found.
    const auto it = n == 2 ? ViewNames().find(words[1]) : ViewNames().end();
    if (it == ViewNames().end()) return "error: no such view";
    if (command == "view") {
      host.OpenView(it->second);
    } else {
      host.CloseView(it->second);
    }
    return "ok";
  }
  if (command == "show") {
    return n == 2 && host.ShowContact(words[1]) ? "ok" : "error: no such contact";
  }
  if (command == "lookup") {
    // Only "lookup all" is special. Otherwise every word after the command is passed on as a
    // record id.
    if (n == 2 && words[1] == "all") {
      host.LookUpAll();
      return "ok";
    }
    return host.LookUp({words.begin() + 1, words.end()}) ? "ok" : "error: no such contact";
  }
  if (command == "select") {
    static const std::map<std::string, ListKind> lists{{"list", ListKind::kContactList},
                                                       {"tasks", ListKind::kTasks},
                                                       {"group-contacts", ListKind::kGroupContacts},
                                                       {"group-activities", ListKind::kGroupActivities}};
    const auto it = n >= 2 ? lists.find(words[1]) : lists.end();
    if (it == lists.end()) return "error: no such list";
    // The two group lists are read for the group last set by "group-show". The other lists have no
    // owner.
    const bool in_group = it->second == ListKind::kGroupContacts || it->second == ListKind::kGroupActivities;
    const std::string owner = in_group ? host.current_group : std::string();
    const std::vector<std::string> rows = host.Rows(it->second, owner);
    auto& selection = host.Selection(it->second, owner);
    // The selection is cleared before the words are checked. A word that is not a row returns an
    // error with only the earlier words selected. "select list" with no ids just clears it.
    selection.clear();
    for (std::size_t i = 2; i < n; ++i) {
      if (std::find(rows.begin(), rows.end(), words[i]) == rows.end())
        return "error: not in the list: " + words[i];
      selection.insert(words[i]);
    }
    return "ok";
  }
  if (command == "group-show") {
    if (n != 3 || !IsType(store, words[1], RecordType::kGroup)) return "error: no such group";
    // Only the group is checked. The tab text is stored as given.
    host.current_group = words[1];
    host.group_tab = words[2];
    return "ok";
  }
  if (command == "mode") {
    long mode = 0;
    if (n != 2 || !ParseLong(words[1], &mode)) return "error: mode N";
    // Only the contact view's mode is set. ViewObject's Mode reads it for that view.
    host.view_mode[kContactView] = static_cast<int>(mode);
    return "ok";
  }
  if (command == "database") {
    if (n != 2) return "error: database NAME";
    // Stored as the "database" setting.
    return store.SetSetting("database", words[1]) ? "ok" : "error: " + store.LastError();
  }
  if (command == "load" || command == "unload") {
    host.loaded = command == "load";
    return "ok";
  }
  if (command == "user") {
    if (n != 2) return "error: user TEXT";
    // Stored as the "email-setup" setting.
    return store.SetSetting("email-setup", words[1]) ? "ok" : "error: " + store.LastError();
  }
  if (command == "run-command") {
    if (n != 2) return "error: run-command NAME";
    // RunAuxCommand gives its error text, which is empty on success.
    error = RunAuxCommand(host, words[1]);
    return error.empty() ? "ok" : "error: " + error;
  }
  return "error: unknown command " + command;
}

}  // namespace

bool SplitCommand(const std::string& line, std::vector<std::string>* words) {
  words->clear();
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) break;
    std::string word;
    bool quoted = false;
    // Quotes toggle and are dropped, and they may sit inside a word: ab"c d"e is the single word
    // "abc de", and "" is an empty word.
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t' && line[i] != '\r'))) {
      const char c = line[i++];
      if (c == '"') {
        quoted = !quoted;
      } else if (quoted && c == '\\' && i < line.size()) {
        const char e = line[i++];
        word += e == 'r' ? '\r' : e == 'n' ? '\n' : e;
      } else {
        word += c;
      }
    }
    // An unclosed quote fails the whole line, though words may already hold the words read before
    // it.
    if (quoted) return false;
    words->push_back(std::move(word));
  }
  return true;
}

std::string RunCommand(Host& host, const std::string& line) {
  std::vector<std::string> words;
  if (!SplitCommand(line, &words)) return "error: a quote is not closed\n";
  // A blank line gets no answer, not even a newline.
  if (words.empty()) return "";
  // Extra words after "dump" are ignored. Dump's text already ends in "end\n", so no newline is
  // added.
  if (words[0] == "dump") return Dump(host);
  return Run(host, words) + "\n";
}

std::string Dump(Host& host) {
  Store& store = host.store();
  std::string out =
      "database \"" + Escape(host.DatabaseName()) + "\" " + (host.loaded ? "loaded" : "not loaded") + "\n";
  // Records are written kind by kind in this order, and within a kind in creation order, since Ids
  // sorts by seq.
  static const std::pair<RecordType, const char*> kinds[] = {
      {RecordType::kContact, "contact"},       {RecordType::kActivity, "activity"},
      {RecordType::kGroup, "group"},           {RecordType::kHistory, "history"},
      {RecordType::kAttachment, "attachment"}, {RecordType::kMessage, "message"}};
  for (const auto& [type, name] : kinds) {
    for (const std::string& id : store.Ids(type)) {
      const auto record = store.Get(id);
      // An id whose record cannot be read is skipped.
      if (!record) continue;
      out += std::string(name) + " " + id;
      if (!record->owner.empty()) out += " contact=" + record->owner;
      if (type == RecordType::kHistory) out += " kind=" + std::to_string(record->subtype);
      if (type == RecordType::kAttachment) out += " file=\"" + Escape(record->file) + "\"";
      out += "\n";
      for (const auto& [number, value] : store.Fields(id)) {
        out += "  " + std::to_string(number) + "=\"" + Escape(value) + "\"\n";
      }
      // A group lists its contact members first, then its activity members, each in the order they
      // were added.
      if (type == RecordType::kGroup) {
        for (const std::string& member : store.Members(id, RecordType::kContact))
          out += "  member " + member + "\n";
        for (const std::string& member : store.Members(id, RecordType::kActivity))
          out += "  member " + member + "\n";
      }
    }
  }
  for (const AuxCommand& command : store.Commands()) {
    out += "auxcommand \"" + Escape(command.name) + "\"\n";
    const std::pair<const char*, const std::string*> texts[] = {
        {"line", &command.command_line}, {"folder", &command.folder},   {"menu", &command.menu_text},
        {"title", &command.title},       {"program", &command.program}, {"program2", &command.program_again}};
    for (const auto& [label, text] : texts) out += std::string("  ") + label + "=\"" + Escape(*text) + "\"\n";
    out += "  flags=" + std::to_string(command.flags) + "\n";
  }
  for (const AuxCall& call : host.aux_calls) {
    out += "auxcall " + std::to_string(call.dispid);
    // Only these two call kinds write their count.
    if (call.dispid == kt::act::dispid::kAuxAdded || call.dispid == kt::act::dispid::kAuxBeforeRemove)
      out += " " + std::to_string(call.n);
    out += " \"" + Escape(call.name) + "\"\n";
  }
  return out + "end\n";
}

}  // namespace kt::act_host
