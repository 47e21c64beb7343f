// The script's window commands: explorers, inspectors and their items.
#include "ScriptCommands.h"
#include "WindowActions.h"
#include "WindowObjects.h"
#include "outlook/dispids.h"
#include "outlook/office.h"

namespace kt::outlookhost {

namespace {
namespace ev = kt::office::eventdispid;

// These answer 0 when there is no active window; that 0 is the fallback N for commands that take
// an optional window number.
int ActiveExplorerId(HostState& s) { return s.ActiveExplorer() ? s.ActiveExplorer()->id : 0; }
int ActiveInspectorId(HostState& s) { return s.ActiveInspector() ? s.ActiveInspector()->id : 0; }

// The inspector named by args[1] (default: the active one); empty reason when found.
std::string InspectorArgument(HostState& s, const Args& a, int* id) {
  // Anything beyond one N is rejected, and the usage text is built from the command's own name,
  // for example "read [N]".
  if (a.size() > 2 || !WindowArgument(a, 1, ActiveInspectorId(s), id)) return a[0] + " [N]";
  // With N omitted and no active inspector, the reason is just "no inspector".
  if (!s.FindInspector(*id)) return "no inspector" + (a.size() > 1 ? " " + a[1] : std::string());
  return {};
}

// Gives the folder's row number, using FolderByName's exact-then-case-insensitive matching.
std::string FolderArgument(HostState& s, const std::string& name, std::int64_t* folder) {
  std::optional<FolderRecord> record = s.store().FolderByName(name);
  if (!record) return "no folder " + name;
  *folder = record->row;
  return {};
}

std::string Explorer(HostState& s, const Args& a) {
  const std::string what = a.size() > 1 ? a[1] : "";
  if (what == "none" && a.size() == 2) {
    // Closing removes explorers from the list being walked, so the ids are copied first and then
    // closed from the last to the first.
    std::vector<int> ids;
    for (const ExplorerState& e : s.explorers()) ids.push_back(e.id);
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) CloseExplorerWindow(s, *it);
    return {};
  }
  if (what == "new" && a.size() <= 3) {
    // Folder 0 opens the explorer on no folder.
    std::int64_t folder = 0;
    if (a.size() == 3) {
      if (std::string reason = FolderArgument(s, a[2], &folder); !reason.empty()) return reason;
    }
    OpenExplorerWindow(s, folder);
    return {};
  }
  if ((what == "activate" || what == "close") && a.size() == 3) {
    int id = 0;
    if (!WindowArgument(a, 2, 0, &id) || !s.FindExplorer(id)) return "no explorer " + a[2];
    if (what == "activate") {
      ActivateExplorerWindow(s, id);
    } else {
      CloseExplorerWindow(s, id);
    }
    return {};
  }
  // Folder stays 0 for no-folder, so folder and no-folder share the switch path below. Without an
  // active explorer, a new one is opened on the folder, or on none.
  std::int64_t folder = 0;
  if (what == "folder" && a.size() == 3) {
    if (std::string reason = FolderArgument(s, a[2], &folder); !reason.empty()) return reason;
  } else if (what != "no-folder" || a.size() != 2) {
    return "explorer new [FOLDER] | activate N | close N | folder NAME | no-folder | none";
  }
  if (ExplorerState* explorer = s.ActiveExplorer()) {
    SwitchFolder(s, explorer->id, folder);
  } else {
    OpenExplorerWindow(s, folder);
  }
  return {};
}

// open ENTRYID [wordmail]; new-mail [wordmail] Field=Value...
std::string Open(HostState& s, const Args& a, bool newMail) {
  // next indexes the first optional argument: new-mail's arguments start at a[1] and open's at
  // a[2]. For example, "open ID wordmail" leaves next at 3, equal to a.size().
  std::size_t next = newMail ? 1 : 2;
  if (!newMail && a.size() < 2) return "open ENTRYID [wordmail]";
  const bool wordMail = a.size() > next && a[next] == "wordmail";
  if (wordMail) ++next;
  std::shared_ptr<ItemRecord> item;
  if (newMail) {
    item = std::make_shared<ItemRecord>();
    // The class is set before FillItem runs, so a new-mail is always a mail whatever fields
    // follow.
    item->messageClass = "IPM.Note";
    if (std::string reason = FillItem(s, a, next, item.get()); !reason.empty()) return reason;
  } else {
    // open takes nothing after the optional wordmail.
    if (a.size() != next) return "open ENTRYID [wordmail]";
    item = s.LoadItem(a[1]);
    if (!item) return "no item " + a[1];
  }
  // The window takes ownership of the item, whether it is loaded or unsaved.
  OpenInspectorWindow(s, std::move(item), wordMail);
  return {};
}

std::string Respond(HostState& s, const Args& a, DISPID event) {
  int id = 0;
  if (std::string reason = InspectorArgument(s, a, &id); !reason.empty()) return reason;
  RespondToInspectorItem(s, id, event);
  return {};
}

std::string Result(HRESULT hr, const char* what) {
  if (hr == E_ABORT) return {};  // an add-in cancelled it: what the user sees, no error of the host
  // Any other failure becomes "<what> failed", for example "save failed".
  return SUCCEEDED(hr) ? std::string() : std::string(what) + " failed";
}

}  // namespace

const CommandMap& WindowCommands() {
  static const CommandMap commands = {
      {"select",
       [](HostState& s, const Args& a, std::string*) -> std::string {
         // Every entry id is resolved before the selection changes, so one unknown id leaves the
         // selection as it was. With no ids at all, this behaves like select-none.
         const int id = ActiveExplorerId(s);
         if (!id) return "no explorer";
         std::vector<std::string> selection;
         for (std::size_t i = 1; i < a.size(); ++i) {
           std::shared_ptr<ItemRecord> item = s.LoadItem(a[i]);
           if (!item) return "no item " + a[i];
           // The item's own entryId is kept rather than the text as typed.
           selection.push_back(item->entryId);
         }
         ChangeSelection(s, id, std::move(selection));
         return {};
       }},
      {"select-none",
       [](HostState& s, const Args&, std::string*) -> std::string {
         const int id = ActiveExplorerId(s);
         if (!id) return "no explorer";
         ChangeSelection(s, id, {});
         return {};
       }},
      {"explorer", [](HostState& s, const Args& a, std::string*) { return Explorer(s, a); }},
      {"open", [](HostState& s, const Args& a, std::string*) { return Open(s, a, false); }},
      {"new-mail", [](HostState& s, const Args& a, std::string*) { return Open(s, a, true); }},
      {"inspector",
       [](HostState& s, const Args& a, std::string*) -> std::string {
         int id = 0;
         if (a.size() != 3 || a[1] != "activate") return "inspector activate N";
         // ActivateInspectorWindow answers false for an unknown id, and that is reported the same
         // as a bad number.
         if (!WindowArgument(a, 2, 0, &id) || !ActivateInspectorWindow(s, id)) return "no inspector " + a[2];
         return {};
       }},
      {"read",
       [](HostState& s, const Args& a, std::string*) -> std::string {
         int id = 0;
         if (std::string reason = InspectorArgument(s, a, &id); !reason.empty()) return reason;
         ReadInspectorItem(s, id);
         return {};
       }},
      {"save",
       [](HostState& s, const Args& a, std::string*) -> std::string {
         int id = 0;
         if (std::string reason = InspectorArgument(s, a, &id); !reason.empty()) return reason;
         // InspectorArgument has already found this window, so the pointer is not null here.
         InspectorState* window = s.FindInspector(id);
         std::shared_ptr<ItemRecord> item = window->item;
         ComPtr<IDispatch> object = InspectorItemObject(s, id);
         return Result(SaveItemObject(s, object.Get(), *item), "save");
       }},
      {"send",
       [](HostState& s, const Args& a, std::string*) -> std::string {
         int id = 0;
         if (std::string reason = InspectorArgument(s, a, &id); !reason.empty()) return reason;
         return Result(SendInspectorItem(s, id), "send");
       }},
      {"reply", [](HostState& s, const Args& a, std::string*) { return Respond(s, a, ev::kReply); }},
      {"reply-all", [](HostState& s, const Args& a, std::string*) { return Respond(s, a, ev::kReplyAll); }},
      {"forward", [](HostState& s, const Args& a, std::string*) { return Respond(s, a, ev::kForward); }},
      {"close-inspector",
       [](HostState& s, const Args& a, std::string*) -> std::string {
         int id = 0;
         // With no inspector open at all, the usage hint is replaced by the plainer reason.
         if (std::string reason = InspectorArgument(s, a, &id); !reason.empty())
           return s.inspectors().empty() ? "no inspector" : reason;
         // olDiscard drops the item's unsaved changes when it closes.
         return Result(CloseInspectorWindow(s, id, kt::outlook::olDiscard), "close");
       }},
  };
  return commands;
}

}  // namespace kt::outlookhost
