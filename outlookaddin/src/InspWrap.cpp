/*
 * Wraps one item window: SetInspector hooks the window's Close event, and each Set*Item call
 * rebuilds the bar, records the item kind in State::type and binds that item's events through
 * BindItem. The event handlers run the modGlobals lookups, take the dial links out of a mail and
 * save or close the window as the after-move setting asks. All mutable data sits in State behind
 * state_, shared by every handler. Callbacks hold only a weak_ptr, so the wrapper must already be
 * owned by a shared_ptr before SetInspector or any Set*Item call, or its events and clicks do
 * nothing.
 */
#include "InspWrap.h"

#include <list>
#include <string>
#include <vector>

#include "AddinConnection.h"
#include "ButtonCommands.h"
#include "ComCalls.h"
#include "DialLinks.h"
#include "EventHooks.h"
#include "Lookups.h"
#include "ToolbarLayout.h"
#include "WrapperLists.h"
#include "modGlobals.h"
#include "outlook/dispids.h"
#include "outlook/office.h"

namespace tessaroval_addin {

namespace {
namespace dispid = kt::outlook::dispid;
namespace bar = kt::office::bardispid;
namespace ev = kt::office::eventdispid;

// rfind starting at position 0 can only match at the start, so "IPM.Note.Custom" starts with
// "IPM.Note" but "X.IPM.Note" does not.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Saved of an item; false (not saved) when it cannot be read.
bool ItemSaved(IDispatch* item) {
  // A failed read leaves the result false, so callers treat an unreadable item as unsaved:
  // mItem_Read then saves it and mItem_Close prompts.
  bool saved = false;
  return GetBoolProp(item, dispid::kSaved, &saved) && saved;
}
}  // namespace

// loaded is set by Open or Read, so a Read that follows an Open skips the second lookup;
// linksStripped only gates mItem_Write.
struct InspWrap::State {
  ComPtr<IDispatch> inspector;
  ComPtr<IDispatch> item;  // the bound item, of the kind inspType names
  std::int16_t key = 0;
  std::int16_t type = 0;
  bool loaded = false;
  bool linksStripped = false;
  ToolbarControls controls;
  EventConnection inspectorEvents;
  EventConnection itemEvents;
  std::list<EventConnection> clicks;
  std::shared_ptr<OutAddIn> baseClass;  // the wrapper's own, never connected
};

InspWrap::InspWrap() : state_(std::make_unique<State>()) {}

// Every event and click connection is dropped here, in the body, before state_ and the COM
// pointers it holds are destroyed.
InspWrap::~InspWrap() {
  state_->clicks.clear();
  state_->itemEvents.Reset();
  state_->inspectorEvents.Reset();
}

// The old Close connection is reset first, so a second call never leaves the previous inspector
// hooked; a null inspector just clears the binding.
void InspWrap::SetInspector(IDispatch* inspector) {
  state_->inspectorEvents.Reset();
  state_->inspector = ComPtr<IDispatch>(inspector);
  if (!inspector) return;
  std::weak_ptr<InspWrap> weak = weak_from_this();
  ConnectEvents(state_->inspectorEvents, inspector, kt::office::DIID_InspectorEvents,
                {{ev::kWindowClose, [weak](const kt::com::DispArgs&) {
                    if (std::shared_ptr<InspWrap> self = weak.lock()) self->m_objInsp_Close();
                  }}});
}

void InspWrap::SetKey(std::int16_t key) { state_->key = key; }
std::int16_t InspWrap::Key() const { return state_->key; }
std::int16_t InspWrap::inspType() const { return state_->type; }
IDispatch* InspWrap::m_objInsp() const { return state_->inspector.Get(); }
bool InspWrap::item_loaded() const { return state_->loaded; }
bool InspWrap::linksStripped() const { return state_->linksStripped; }
const ToolbarControls& InspWrap::Controls() const { return state_->controls; }

// Binds nothing: the argument is unused, any item bound earlier stays bound, and type 0 makes
// LookupItem do nothing.
void InspWrap::SetOutlItem(IDispatch*) {
  CreateNewToolbar();
  state_->type = 0;
}

// Only the mail kind resets linksStripped. The bar is rebuilt before type is set, so
// ResetForOtherItem judges by the inspector's current item, not by type.
void InspWrap::SetMailItem(IDispatch* item) {
  CreateNewToolbar();
  state_->type = static_cast<std::int16_t>(kt::outlook::kClassMail);
  state_->loaded = false;
  state_->linksStripped = false;
  BindItem(item, state_->type);
}

void InspWrap::SetContactItem(IDispatch* item) {
  CreateNewToolbar();
  state_->type = static_cast<std::int16_t>(kt::outlook::kClassContact);
  state_->loaded = false;
  BindItem(item, state_->type);
}

void InspWrap::SetAppointmentItem(IDispatch* item) {
  CreateNewToolbar();
  state_->type = static_cast<std::int16_t>(kt::outlook::kClassAppointment);
  state_->loaded = false;
  BindItem(item, state_->type);
}

void InspWrap::SetJournalItem(IDispatch* item) {
  CreateNewToolbar();
  state_->type = static_cast<std::int16_t>(kt::outlook::kClassJournal);
  state_->loaded = false;
  BindItem(item, state_->type);
}

void InspWrap::SetTaskItem(IDispatch* item) {
  CreateNewToolbar();
  state_->type = static_cast<std::int16_t>(kt::outlook::kClassTask);
  state_->loaded = false;
  BindItem(item, state_->type);
}

// Binding a new item ends the events of the one held before.
void InspWrap::BindItem(IDispatch* item, std::int16_t type) {
  state_->itemEvents.Reset();
  state_->item = ComPtr<IDispatch>(item);
  if (!item) return;
  std::weak_ptr<InspWrap> weak = weak_from_this();
  auto run = [weak](void (InspWrap::*handler)()) {
    return [weak, handler](const kt::com::DispArgs&) {
      if (std::shared_ptr<InspWrap> self = weak.lock()) ((*self).*handler)();
    };
  };
  if (type == kt::outlook::kClassMail) {
    ConnectEvents(state_->itemEvents, item, kt::office::DIID_ItemEvents,
                  {{ev::kOpen, run(&InspWrap::mItem_Open)},
                   {ev::kRead, run(&InspWrap::mItem_Read)},
                   {ev::kWrite, run(&InspWrap::mItem_Write)},
                   {ev::kSend, run(&InspWrap::mItem_Send)},
                   {ev::kItemClose, run(&InspWrap::mItem_Close)},
                   {ev::kReply, run(&InspWrap::mItem_Reply)},
                   {ev::kReplyAll, run(&InspWrap::mItem_Reply)},
                   {ev::kForward, run(&InspWrap::mItem_Reply)}});
  } else {
    ConnectEvents(state_->itemEvents, item, kt::office::DIID_ItemEvents,
                  {{ev::kOpen, run(&InspWrap::otherItem_Open)},
                   {ev::kRead, run(&InspWrap::otherItem_Read)},
                   {ev::kItemClose, run(&InspWrap::otherItem_Close)}});
  }
}

// When BuildToolbar fails, the earlier click connections stay as they were. The click lambda reads
// Key() at click time, so a later SetKey is honoured.
void InspWrap::CreateNewToolbar() {
  if (!BuildToolbar(state_->inspector.Get(), WindowKind::Inspector, state_->key, &state_->controls)) return;
  std::weak_ptr<InspWrap> weak = weak_from_this();
  state_->clicks = ConnectClicks(state_->controls, [weak](BarButton which, IDispatch* ctrl) {
    if (std::shared_ptr<InspWrap> self = weak.lock())
      ButtonClick(WindowKind::Inspector, self->Key(), which, ctrl);
  });
  ResetForOtherItem();
}

// The bar is deleted while its controls are still held, and only then are the click connections
// and the controls dropped.
void InspWrap::DeleteToolbar() {
  ToolbarControls& c = state_->controls;
  if (c.qvToolbar) CallMethod(c.qvToolbar.Get(), bar::kBarDelete);
  state_->clicks.clear();
  c.ReleaseControls();
}

// The bar is reset only for kinds other than contacts and mail: "IPM.Appointment" resets it,
// "IPM.Note.Custom" keeps it. When the current item or its MessageClass cannot be read, nothing
// changes.
void InspWrap::ResetForOtherItem() {
  ComPtr<IDispatch> current = GetObjectProp(state_->inspector.Get(), dispid::kCurrentItem);
  std::string messageClass;
  if (!current || !GetTextByName(current.Get(), "MessageClass", &messageClass)) return;
  if (StartsWith(messageClass, "IPM.Contact") || StartsWith(messageClass, "IPM.Note")) return;
  ResetToolbar();
}

void InspWrap::ResetToolbar() {
  IDispatch* inspector = state_->inspector.Get();
  ComPtr<IDispatch> commandBar = FindAddinBar(inspector);
  if (!commandBar) return;
  ComPtr<IDispatch> controls = LayoutControls(commandBar.Get());
  auto at = [&](long position) {
    return GetObjectProp(controls.Get(), bar::kItem, {Variant(static_cast<int>(position))});
  };
  // The Tag is emptied before the EntryID is read, so an unreadable EntryID leaves it empty rather
  // than holding the previous item's.
  if (ComPtr<IDispatch> p = at(kPosSelEntryId)) {
    PutProp(p.Get(), bar::kTag, Variant(""));
    std::string entryId;
    if (ComPtr<IDispatch> current = GetObjectProp(inspector, dispid::kCurrentItem);
        current && GetTextByName(current.Get(), "EntryID", &entryId)) {
      PutProp(p.Get(), bar::kTag, Variant(entryId));
    }
  }
  if (ComPtr<IDispatch> p = at(kPosDial)) {
    PutProp(p.Get(), bar::kCaption, Variant("Dial Party"));
    PutProp(p.Get(), bar::kVisible, Variant(false));
  }
  if (ComPtr<IDispatch> p = at(kPosAdd)) {
    PutProp(p.Get(), bar::kCaption, Variant("Add Party"));
    PutProp(p.Get(), bar::kVisible, Variant(false));
  }
  if (ComPtr<IDispatch> p = at(kPosLaunch)) PutProp(p.Get(), bar::kVisible, Variant(true));
}

void InspWrap::StripDialLinks() {
  // The flag is set before the strip runs, so it stays true even when the item is null or the
  // strip fails.
  state_->linksStripped = true;
  StripMailDialLinks(state_->item.Get());
}

// --- The mail's events ---

void InspWrap::mItem_Open() {
  // Holds a strong reference until the handler returns, even if another owner lets the wrapper go
  // during the calls below.
  std::shared_ptr<InspWrap> self = weak_from_this().lock();
  IDispatch* mail = state_->item.Get();
  state_->loaded = true;
  // An unsent mail (new, or in the Outbox or Drafts) gets no dial links; a
  // test that cannot be made counts the mail as unsent.
  std::string entryId;
  std::string folderName;
  ComPtr<IDispatch> parent;
  // Each test short-circuits the rest: an empty EntryID marks the mail unsent without reading its
  // parent, while a folder named "Sent Items" leaves it sent. gMailUnsent is only ever set to true
  // in this file.
  const bool unsent = !GetTextByName(mail, "EntryID", &entryId) || entryId.empty() ||
                      !(parent = GetObjectProp(mail, dispid::kParent)) ||
                      !GetTextProp(parent.Get(), DISPID_VALUE, &folderName) || folderName == "Outbox" ||
                      folderName == "Drafts";
  if (unsent) modGlobals::gMailUnsent = true;
  StripDialLinks();
  modGlobals::LookupMailItem(state_->inspector.Get(), false, true);
  // An unsaved mail is saved here only when gEnableZL is 1, unlike mItem_Read, which saves without
  // that check.
  if (!ItemSaved(mail) && modGlobals::gEnableZL == 1) CallMethod(mail, dispid::kSave);
}

void InspWrap::mItem_Read() {
  // Skipped when Open already ran the lookup for this item.
  if (state_->loaded) return;
  state_->loaded = true;
  std::string version;
  const bool known = GetTextProp(olApp(), dispid::kVersion, &version);
  // A version starting with "9" skips the strip and passes false; an unreadable version strips and
  // also passes false; "16.0" strips and passes true.
  const bool nine = known && StartsWith(version, "9");
  if (!nine) StripDialLinks();
  modGlobals::LookupMailItem(state_->inspector.Get(), false, known && !nine);
  if (!ItemSaved(state_->item.Get())) CallMethod(state_->item.Get(), dispid::kSave);
}

void InspWrap::mItem_Write() {
  // The links are stripped only when they have not been stripped yet and no Open or Read has
  // loaded the item.
  if (!state_->linksStripped && !state_->loaded) StripDialLinks();
}

void InspWrap::mItem_Send() {
  std::shared_ptr<InspWrap> self = weak_from_this().lock();
  StripDialLinks();
  modGlobals::GetAfterMoveSetting();
  // The window is closed with a save unless gAfterMove is 1; the setting is re-read on each send.
  if (modGlobals::gAfterMove != 1)
    CallMethod(state_->inspector.Get(), dispid::kInspectorClose,
               {Variant(static_cast<int>(kt::outlook::olSave))});
}

void InspWrap::mItem_Close() {
  std::shared_ptr<InspWrap> self = weak_from_this().lock();
  state_->loaded = false;
  // Saved is read before the strip runs, so the close mode follows the item's state before the
  // strip: discard if saved, otherwise prompt.
  const bool saved = ItemSaved(state_->item.Get());
  StripDialLinks();
  modGlobals::GetAfterMoveSetting();
  if (modGlobals::gAfterMove == 1) {
    const long mode = saved ? kt::outlook::olDiscard : kt::outlook::olPromptForSave;
    CallMethod(state_->inspector.Get(), dispid::kInspectorClose, {Variant(static_cast<int>(mode))});
  }
}

void InspWrap::mItem_Reply() {
  std::shared_ptr<InspWrap> self = weak_from_this().lock();
  // Marks the mail unsent, then closes this window without saving.
  modGlobals::gMailUnsent = true;
  CallMethod(state_->inspector.Get(), dispid::kInspectorClose,
             {Variant(static_cast<int>(kt::outlook::olDiscard))});
}

// --- The other kinds' events ---

void InspWrap::LookupItem() {
  IDispatch* inspector = state_->inspector.Get();
  // Mail and type 0 fall to the default case and run no lookup.
  switch (state_->type) {
    case kt::outlook::kClassContact:
      modGlobals::LookupContactItem(inspector, false);
      break;
    case kt::outlook::kClassAppointment:
      modGlobals::LookupAppointmentItem(inspector, false);
      break;
    case kt::outlook::kClassJournal:
      modGlobals::LookupJournalItem(inspector, false);
      break;
    case kt::outlook::kClassTask:
      modGlobals::LookupTaskItem(inspector, false);
      break;
    default:
      break;
  }
}

void InspWrap::otherItem_Open() {
  // Open always looks up; otherItem_Read looks up only when Open has not run.
  state_->loaded = true;
  LookupItem();
}

void InspWrap::otherItem_Read() {
  if (state_->loaded) return;
  state_->loaded = true;
  LookupItem();
}

void InspWrap::otherItem_Close() {
  // Only a contact clears loaded; the other kinds keep it, and every kind then runs the window's
  // full close handling.
  if (state_->type == kt::outlook::kClassContact) state_->loaded = false;
  m_objInsp_Close();
}

void InspWrap::m_objInsp_Close() {
  std::shared_ptr<InspWrap> self = weak_from_this().lock();  // outlives KillInsp
  DeleteToolbar();
  KillInsp(state_->key, this);
  IDispatch* app = olApp();
  ComPtr<IDispatch> explorers = GetObjectProp(app, dispid::kExplorers);
  ComPtr<IDispatch> inspectors = GetObjectProp(app, dispid::kInspectors);
  long explorerCount = 0;
  long inspectorCount = 0;
  // An unreadable collection or count counts as empty, so the uninit step can run even when
  // Outlook could not report its windows.
  const bool noExplorers =
      !explorers || !GetLongProp(explorers.Get(), dispid::kCount, &explorerCount) || explorerCount <= 0;
  const bool noInspectors =
      !inspectors || !GetLongProp(inspectors.Get(), dispid::kCount, &inspectorCount) || inspectorCount <= 0;
  if (noExplorers && noInspectors) {
    // A fresh OutAddIn is made only to run UnInitHandler, then released, so nothing keeps it
    // afterwards.
    if (!state_->baseClass) state_->baseClass = std::make_shared<OutAddIn>();
    state_->baseClass->UnInitHandler();
    state_->baseClass.reset();
  }
}

}  // namespace tessaroval_addin
