#include "Script.h"

#include <cstdlib>
#include <functional>
#include <map>

#include "ItemFields.h"

namespace kt::outlookhost {

namespace {

using Args = std::vector<std::string>;

struct Failure {
  std::string reason;
};

// Sets the fields given as Name=Value on a new item of `messageClass`; a
// folder=NAME argument picks its folder. Answers the reason it cannot.
std::string FillItem(HostState& state, const Args& args, std::size_t first, ItemRecord* item) {
  const ItemKind kind = KindOfClass(item->messageClass);
  for (std::size_t i = first; i < args.size(); ++i) {
    const std::size_t eq = args[i].find('=');
    if (eq == std::string::npos) return "expected Name=Value: " + args[i];
    const std::string name = args[i].substr(0, eq);
    const std::string value = args[i].substr(eq + 1);
    if (name == "folder") {
      std::optional<FolderRecord> folder = state.store().FolderByName(value);
      if (!folder) return "no folder " + value;
      item->folder = folder->row;
      continue;
    }
    const ItemField* field = FindField(name);
    if (!field || (field->kinds & kind) == 0) return "no field " + name + " on " + item->messageClass;
    double date = 0;
    if (field->type == FieldType::kDate && !value.empty() && !ParseDateText(value, &date)) {
      return "not a date (YYYY-MM-DD HH:MM:SS): " + value;
    }
    char* end = nullptr;
    if (field->type == FieldType::kLong &&
        (std::strtol(value.c_str(), &end, 10), end == value.c_str() || *end)) {
      return "not a number: " + value;
    }
    item->fields[name] = value;
  }
  if (item->folder == 0) item->folder = state.FolderForClass(item->messageClass);
  return {};
}

std::string AddItem(HostState& state, const std::string& messageClass, std::int64_t folder, const Args& args,
                    std::size_t first, std::string* out) {
  ItemRecord item;
  item.messageClass = messageClass;
  item.folder = folder;
  if (std::string reason = FillItem(state, args, first, &item); !reason.empty()) return reason;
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

using Command = std::function<std::string(HostState&, const Args&, std::string*)>;

const std::map<std::string, Command, std::less<>>& Commands() {
  static const std::map<std::string, Command, std::less<>> commands = {
      {"add-contact",
       [](HostState& s, const Args& a, std::string* out) { return AddItem(s, "IPM.Contact", 0, a, 1, out); }},
      {"add-mail",
       [](HostState& s, const Args& a, std::string* out) {
         return AddItem(s, "IPM.Note", DefaultFolderRow(s, FolderKind::kInbox), a, 1, out);
       }},
      {"add-item",
       [](HostState& s, const Args& a, std::string* out) -> std::string {
         if (a.size() < 2 || a[1].empty()) return "add-item needs a message class";
         return AddItem(s, a[1], 0, a, 2, out);
       }},
      {"select",
       [](HostState& s, const Args& a, std::string*) -> std::string {
         ExplorerState* explorer = s.ActiveExplorer();
         if (!explorer) return "no explorer";
         std::vector<std::string> selection;
         for (std::size_t i = 1; i < a.size(); ++i) {
           std::shared_ptr<ItemRecord> item = s.LoadItem(a[i]);
           if (!item) return "no item " + a[i];
           selection.push_back(item->entryId);
         }
         explorer->selection = std::move(selection);
         return {};
       }},
      {"select-none",
       [](HostState& s, const Args&, std::string*) -> std::string {
         ExplorerState* explorer = s.ActiveExplorer();
         if (!explorer) return "no explorer";
         explorer->selection.clear();
         return {};
       }},
      {"explorer",
       [](HostState& s, const Args& a, std::string*) -> std::string {
         const std::string what = a.size() > 1 ? a[1] : "";
         if (what == "none" && a.size() == 2) {
           s.CloseAllExplorers();
           return {};
         }
         std::int64_t folder = 0;
         if (what == "folder" && a.size() == 3) {
           std::optional<FolderRecord> record = s.store().FolderByName(a[2]);
           if (!record) return "no folder " + a[2];
           folder = record->row;
         } else if (what != "no-folder" || a.size() != 2) {
           return "explorer folder NAME | no-folder | none";
         }
         if (ExplorerState* explorer = s.ActiveExplorer()) {
           explorer->folder = folder;
           explorer->selection.clear();
         } else {
           s.OpenExplorer(folder);
         }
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
      {"open",
       [](HostState& s, const Args& a, std::string*) -> std::string {
         if (a.size() != 2) return "open ENTRYID";
         std::shared_ptr<ItemRecord> item = s.LoadItem(a[1]);
         if (!item) return "no item " + a[1];
         s.OpenInspector(std::move(item));
         return {};
       }},
      {"close-inspector",
       [](HostState& s, const Args&, std::string*) -> std::string {
         return s.CloseActiveInspector() ? std::string() : "no inspector";
       }},
      {"dump",
       [](HostState& s, const Args&, std::string* out) -> std::string {
         *out += DumpState(s);
         return {};
       }},
  };
  return commands;
}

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
  if (args.empty() || args[0][0] == '#') return ScriptOutcome::kContinue;
  if (args[0] == "wait" || args[0] == "quit") {
    *out += "ok\n";
    return args[0] == "wait" ? ScriptOutcome::kWait : ScriptOutcome::kQuit;
  }
  const auto& commands = Commands();
  auto it = commands.find(args[0]);
  if (it == commands.end()) {
    *out += "error: unknown command " + args[0] + "\n";
    return ScriptOutcome::kContinue;
  }
  std::string output;
  const std::string reason = it->second(state, args, &output);
  *out += reason.empty() ? output + "ok\n" : "error: " + reason + "\n";
  return ScriptOutcome::kContinue;
}

std::string DumpState(HostState& state) {
  std::string out = "store " + state.store().StoreId() + "\n";
  for (const FolderRecord& folder : state.store().Folders()) {
    out += "folder " + folder.entryId + " " + Quote(folder.name) +
           " kind=" + std::to_string(static_cast<long>(folder.kind)) +
           " webview=" + (folder.webViewOn ? "on" : "off") + "\n";
    for (const ItemRecord& item : state.store().ItemsOf(folder.row)) {
      out += "  item " + item.entryId + " " + Quote(item.messageClass) + "\n";
      DumpFields(item, "    ", &out);
      for (const Attachment& a : item.attachments) {
        out += "    attachment " + Quote(a.source) + " type=" + std::to_string(a.type) +
               " position=" + std::to_string(a.position) + " name=" + Quote(a.displayName) + "\n";
      }
      for (const std::string& link : item.links) out += "    link " + link + "\n";
    }
  }
  const auto& explorers = state.explorers();
  for (std::size_t i = 0; i < explorers.size(); ++i) {
    const ExplorerState& e = explorers[i];
    std::string selection;
    for (const std::string& id : e.selection) selection += (selection.empty() ? "" : ",") + id;
    out += "explorer " + std::to_string(e.id) +
           " folder=" + (e.folder ? Quote(FolderName(state, e.folder)) : std::string("none")) +
           " selection=" + selection + (i + 1 == explorers.size() ? " active" : "") + "\n";
  }
  const auto& inspectors = state.inspectors();
  for (std::size_t i = 0; i < inspectors.size(); ++i) {
    const ItemRecord& item = *inspectors[i].item;
    out += "inspector " + std::to_string(inspectors[i].id) +
           " item=" + (item.entryId.empty() ? std::string("unsaved") : item.entryId) + " " +
           Quote(item.messageClass) + (i + 1 == inspectors.size() ? " active" : "") + "\n";
    if (item.entryId.empty()) DumpFields(item, "  ", &out);
  }
  return out;
}

}  // namespace kt::outlookhost
