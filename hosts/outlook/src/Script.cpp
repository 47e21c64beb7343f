/*
 * Runs the host's test script. RunScriptLine splits a line into arguments and handles comments,
 * wait and quit itself. It hands any other line to the command of that name in the item, window or
 * interaction maps. A command writes into a buffer and returns an empty string on success or a
 * reason on failure. The line then gets that output followed by ok, or only an error line. The
 * item commands fill records with FillItem and save them through the store, and dump prints the
 * store, windows, add-ins and message boxes as text.
 */
#include "Script.h"

#include <cstdlib>
#include <functional>
#include <map>

#include "AddinHost.h"
#include "ItemFields.h"
#include "ScriptCommands.h"
#include "ui/headless_interaction.h"

namespace kt::outlookhost {

// Applies the Name=Value arguments from index `first` on, checking each against the item's kind
// before storing it. Returns the first refusal reason, or an empty string. A later value for the
// same field replaces an earlier one, while recipients accumulate.
std::string FillItem(HostState& state, const Args& args, std::size_t first, ItemRecord* item) {
  const ItemKind kind = KindOfClass(item->messageClass);
  for (std::size_t i = first; i < args.size(); ++i) {
    const std::size_t eq = args[i].find('=');
    if (eq == std::string::npos) return "expected Name=Value: " + args[i];
    const std::string name = args[i].substr(0, eq);
    const std::string value = args[i].substr(eq + 1);
    if (name == "recipient") {
      // Recipients are accepted only on mail items.
      if (kind != kMailKind) return "no recipients on " + item->messageClass;
      Recipient recipient = RecipientFromText(value);
      if (recipient.address.empty()) return "a recipient needs an address: " + value;
      item->recipients.push_back(std::move(recipient));
      continue;
    }
    if (name == "folder") {
      std::optional<FolderRecord> folder = state.store().FolderByName(value);
      if (!folder) return "no folder " + value;
      item->folder = folder->row;
      continue;
    }
    const ItemField* field = FindField(name);
    if (!field || (field->kinds & kind) == 0) return "no field " + name + " on " + item->messageClass;
    double date = 0;
    // An empty date skips the parse and so is accepted.
    if (field->type == FieldType::kDate && !value.empty() && !ParseDateText(value, &date)) {
      return "not a date (YYYY-MM-DD HH:MM:SS): " + value;
    }
    char* end = nullptr;
    // The comma runs strtol and then tests where it stopped. No digits (an empty value too) or
    // trailing text, as in 12x, are refused.
    if (field->type == FieldType::kLong &&
        (std::strtol(value.c_str(), &end, 10), end == value.c_str() || *end)) {
      return "not a number: " + value;
    }
    if (!FieldValueAllowed(*field, value)) return "not a value of " + name + ": " + value;
    item->fields[name] = value;
  }
  // A folder= argument or the caller's folder wins; otherwise the message class picks one, which
  // may still be 0.
  if (item->folder == 0) item->folder = state.FolderForClass(item->messageClass);
  return {};
}

// With no argument at index i the fallback is used. Otherwise the argument must be a whole decimal
// number from 1 to 1000000, so 0, -3 and 7a all give false.
bool WindowArgument(const Args& args, std::size_t i, int fallback, int* id) {
  if (i >= args.size()) {
    *id = fallback;
    return true;
  }
  char* end = nullptr;
  const long value = std::strtol(args[i].c_str(), &end, 10);
  if (end == args[i].c_str() || *end || value <= 0 || value > 1000000) return false;
  *id = static_cast<int>(value);
  return true;
}

namespace {

std::string AddItem(HostState& state, const std::string& messageClass, std::int64_t folder, const Args& args,
                    std::size_t first, std::string* out) {
  ItemRecord item;
  item.messageClass = messageClass;
  item.folder = folder;
  if (std::string reason = FillItem(state, args, first, &item); !reason.empty()) return reason;
  // FillItem can leave 0 when no folder suits the class, and then the item is not saved.
  if (item.folder == 0) return "no folder for " + messageClass;
  if (!state.store().Save(item)) return "the store refused the item: " + state.store().LastError();
  *out += item.entryId + "\n";
  return {};
}

std::int64_t DefaultFolderRow(HostState& state, FolderKind kind) {
  std::optional<FolderRecord> folder = state.store().DefaultFolder(kind);
  return folder ? folder->row : 0;
}

std::string FolderName(HostState& state, std::int64_t row) {
  std::optional<FolderRecord> folder = state.store().FolderByRow(row);
  return folder ? folder->name : std::string();
}

}  // namespace

const CommandMap& ItemCommands() {
  // Built once, on the first call; each command gets the whole argument list, with the command
  // name at index 0.
  static const CommandMap commands = {
      {"add-contact",
       [](HostState& s, const Args& a, std::string* out) { return AddItem(s, "IPM.Contact", 0, a, 1, out); }},
      {"add-mail",
       [](HostState& s, const Args& a, std::string* out) {
         // Mail starts in the default inbox, and a folder= argument can move it. Contacts and
         // other classes start at 0 and take their folder from FillItem.
         return AddItem(s, "IPM.Note", DefaultFolderRow(s, FolderKind::kInbox), a, 1, out);
       }},
      {"add-item",
       [](HostState& s, const Args& a, std::string* out) -> std::string {
         if (a.size() < 2 || a[1].empty()) return "add-item needs a message class";
         return AddItem(s, a[1], 0, a, 2, out);
       }},
      {"add-folder",
       [](HostState& s, const Args& a, std::string* out) -> std::string {
         if (a.size() < 2 || a.size() > 3 || a[1].empty()) return "add-folder NAME [parent=NAME]";
         std::int64_t parent = 0;
         if (a.size() == 3) {
           // rfind at position 0 tests for the prefix; 7 is the length of parent=.
           if (a[2].rfind("parent=", 0) != 0) return "expected parent=NAME: " + a[2];
           std::optional<FolderRecord> record = s.store().FolderByName(a[2].substr(7));
           if (!record) return "no folder " + a[2].substr(7);
           parent = record->row;
         }
         std::optional<FolderRecord> folder = s.store().AddFolder(a[1], parent);
         if (!folder) return "the store refused the folder: " + s.store().LastError();
         *out += folder->entryId + "\n";
         return {};
       }},
      {"webview",
       [](HostState& s, const Args& a, std::string*) -> std::string {
         if (a.size() < 2 || a.size() > 3 || (a[1] != "on" && a[1] != "off"))
           return "webview on|off [FOLDER]";
         std::int64_t folder = 0;
         if (a.size() == 3) {
           std::optional<FolderRecord> record = s.store().FolderByName(a[2]);
           if (!record) return "no folder " + a[2];
           folder = record->row;
         } else if (ExplorerState* explorer = s.ActiveExplorer()) {
           folder = explorer->folder;
         }
         if (folder == 0) return "no folder";
         return s.store().SetWebView(folder, a[1] == "on") ? std::string() : s.store().LastError();
       }},
      {"dump",
       [](HostState& s, const Args&, std::string* out) -> std::string {
         *out += DumpState(s);
         return {};
       }},
  };
  return commands;
}

namespace {

void DumpFields(const ItemRecord& item, const char* indent, std::string* out) {
  for (const ItemField& field : ItemFields()) {
    const std::string value = item.Field(field.name);
    if (!value.empty()) *out += indent + std::string(field.name) + " " + Quote(value) + "\n";
  }
}

}  // namespace

ScriptOutcome RunScriptLine(HostState& state, std::string_view line, std::string* out) {
  Args args;
  if (!SplitArguments(line, &args)) {
    *out += "error: unbalanced quote or bad escape\n";
    return ScriptOutcome::kContinue;
  }
  // A first argument starting with # makes the line a comment. An empty first argument reads the
  // string's terminating null here and goes on to the lookup.
  if (args.empty() || args[0][0] == '#') return ScriptOutcome::kContinue;
  if (args[0] == "wait" || args[0] == "quit") {
    *out += "ok\n";
    return args[0] == "wait" ? ScriptOutcome::kWait : ScriptOutcome::kQuit;
  }
  const Command* command = nullptr;
  // Every map is searched and the loop does not stop early, so a name found in more than one map
  // runs the last map's command.
  for (const CommandMap* commands : {&ItemCommands(), &WindowCommands(), &InteractionCommands()}) {
    if (auto it = commands->find(args[0]); it != commands->end()) command = &it->second;
  }
  if (!command) {
    *out += "error: unknown command " + args[0] + "\n";
    return ScriptOutcome::kContinue;
  }
  std::string output;
  // Output goes to its own buffer so that a failed command's partial output is dropped and only
  // its error line is written.
  const std::string reason = (*command)(state, args, &output);
  *out += reason.empty() ? output + "ok\n" : "error: " + reason + "\n";
  return ScriptOutcome::kContinue;
}

std::string DumpState(HostState& state) {
  std::string out = "store " + state.store().StoreId() + "\n";
  for (const FolderRecord& folder : state.store().Folders()) {
    out += "folder " + folder.entryId + " " + Quote(folder.name) +
           " kind=" + std::to_string(static_cast<long>(folder.kind)) +
           " webview=" + (folder.webViewOn ? "on" : "off") +
           (folder.parent ? " parent=" + Quote(FolderName(state, folder.parent)) : std::string()) + "\n";
    // Items are listed under their folders, so an item appears in the dump only through the folder
    // it is stored in.
    for (const ItemRecord& item : state.store().ItemsOf(folder.row)) {
      out += "  item " + item.entryId + " " + Quote(item.messageClass) + "\n";
      DumpFields(item, "    ", &out);
      for (const Attachment& a : item.attachments) {
        out += "    attachment " + Quote(a.source) + " type=" + std::to_string(a.type) +
               " position=" + std::to_string(a.position) + " name=" + Quote(a.displayName) + "\n";
      }
      for (const std::string& link : item.links) out += "    link " + link + "\n";
      for (const Recipient& r : item.recipients)
        out += "    recipient " + Quote(r.name) + " " + Quote(r.address) + "\n";
    }
  }
  const ExplorerState* activeExplorer = state.ActiveExplorer();
  for (const ExplorerState& e : state.explorers()) {
    std::string selection;
    // Entry ids are joined with commas, with none before the first.
    for (const std::string& id : e.selection) selection += (selection.empty() ? "" : ",") + id;
    out += "explorer " + std::to_string(e.id) +
           " folder=" + (e.folder ? Quote(FolderName(state, e.folder)) : std::string("none")) +
           " selection=" + selection + (&e == activeExplorer ? " active" : "") + "\n";
  }
  const InspectorState* activeInspector = state.ActiveInspector();
  for (const InspectorState& i : state.inspectors()) {
    const ItemRecord& item = *i.item;
    out += "inspector " + std::to_string(i.id) +
           " item=" + (item.entryId.empty() ? std::string("unsaved") : item.entryId) + " " +
           Quote(item.messageClass) + (&i == activeInspector ? " active" : "") + "\n";
    // An unsaved item is in no folder and was not listed above, so its fields, attachments and
    // recipients are printed here. A saved one is named by its entry id only.
    if (item.entryId.empty()) {
      DumpFields(item, "  ", &out);
      for (const Attachment& a : item.attachments) {
        out += "  attachment " + Quote(a.source) + " type=" + std::to_string(a.type) +
               " position=" + std::to_string(a.position) + " name=" + Quote(a.displayName) + "\n";
      }
      for (const Recipient& r : item.recipients)
        out += "  recipient " + Quote(r.name) + " " + Quote(r.address) + "\n";
    }
  }
  // Add-ins and message boxes are listed only when the host has them.
  if (state.addins) {
    for (const AddinHost::Entry& addin : state.addins->Addins())
      out += "addin " + addin.progId + " " + addin.status + "\n";
  }
  if (state.interaction) {
    for (const kt::ui::MessageBoxRecord& box : state.interaction->Boxes()) {
      out += "box " + Quote(box.caption) + " " + Quote(box.text) + " type=" + std::to_string(box.type) +
             " answer=" + std::to_string(box.answer) + "\n";
    }
  }
  return out;
}

}  // namespace kt::outlookhost
