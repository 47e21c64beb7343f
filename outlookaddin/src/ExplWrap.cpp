/*
 * Wraps one Outlook explorer window. It keeps the explorer, its 16-bit key, its toolbar controls
 * and its event connections in State. SetExplorer connects the explorer's Activate, FolderSwitch,
 * SelectionChange and Close events. Activate builds the bar and connects its button clicks, which
 * go to the options dialog or to the shared ButtonClick. SelectionChange picks a lookup by the
 * first selected item's message class, or resets the bar. The wrapper must be owned by a
 * std::shared_ptr, or weak_from_this is empty and no handler ever runs.
 */
#include "ExplWrap.h"

#include <limits>
#include <list>
#include <string>
#include <vector>

#include "AddinConnection.h"
#include "ButtonCommands.h"
#include "ComCalls.h"
#include "EventHooks.h"
#include "Lookups.h"
#include "OptionsDlg.h"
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

// WebViewOn of the explorer's current folder; true when it cannot be read.
bool FolderShownAsWebPage(IDispatch* explorer) {
  ComPtr<IDispatch> folder = GetObjectProp(explorer, dispid::kCurrentFolder);
  bool webView = true;
  if (!folder || !GetBoolProp(folder.Get(), dispid::kWebViewOn, &webView)) return true;
  return webView;
}

// A prefix test, because rfind from position 0 can only match at 0. For example,
// "IPM.Contact.Custom" passes for "IPM.Contact".
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }
}  // namespace

struct ExplWrap::State {
  ComPtr<IDispatch> explorer;
  std::int16_t key = 0;
  ToolbarControls controls;
  EventConnection explorerEvents;
  std::list<EventConnection> clicks;
  std::shared_ptr<OutAddIn> baseClass;  // the wrapper's own, never connected
};

ExplWrap::ExplWrap() : state_(std::make_unique<State>()) {
  modGlobals::WriteLog("**ExplWrap Class_Initialize()**");
  modGlobals::WriteLog("**End ExplWrap Class_Initialize()**");
}

ExplWrap::~ExplWrap() {
  modGlobals::WriteLog("**ExplWrap Class_Terminate()**");
  state_->clicks.clear();
  state_->explorerEvents.Reset();
  state_->explorer.Reset();
  modGlobals::WriteLog("**End ExplWrap Class_Terminate()**");
}

void ExplWrap::SetExplorer(IDispatch* explorer) {
  // Resetting first means a second call never leaves the old explorer's events connected. A null
  // explorer leaves no explorer and no events.
  state_->explorerEvents.Reset();
  state_->explorer = ComPtr<IDispatch>(explorer);
  if (!explorer) return;
  // The sink holds the wrapper weakly and keeps it alive for each call: the
  // Close handler takes the wrapper out of its list while it still runs.
  std::weak_ptr<ExplWrap> weak = weak_from_this();
  // Turns a member pointer into a sink handler. Once the wrapper is gone, its events are ignored.
  auto run = [weak](void (ExplWrap::*handler)()) {
    return [weak, handler](const kt::com::DispArgs&) {
      if (std::shared_ptr<ExplWrap> self = weak.lock()) ((*self).*handler)();
    };
  };
  ConnectEvents(state_->explorerEvents, explorer, kt::office::DIID_ExplorerEvents,
                {{ev::kActivate, run(&ExplWrap::m_objExpl_Activate)},
                 {ev::kFolderSwitch, run(&ExplWrap::m_objExpl_FolderSwitch)},
                 {ev::kSelectionChange, run(&ExplWrap::m_objExpl_SelectionChange)},
                 {ev::kWindowClose, run(&ExplWrap::m_objExpl_Close)}});
}

IDispatch* ExplWrap::Explorer() const { return state_->explorer.Get(); }
void ExplWrap::SetKey(std::int16_t key) { state_->key = key; }
std::int16_t ExplWrap::Key() const { return state_->key; }
const ToolbarControls& ExplWrap::Controls() const { return state_->controls; }

void ExplWrap::CreateNewToolbar() {
  // Clicks are connected only when the bar was built. Each Activate runs this again.
  if (BuildToolbar(state_->explorer.Get(), WindowKind::Explorer, state_->key, &state_->controls))
    ConnectButtons();
}

void ExplWrap::ConnectButtons() {
  std::weak_ptr<ExplWrap> weak = weak_from_this();
  // The assignment destroys the old list, and with it every earlier click connection. The key is
  // read at click time.
  state_->clicks = ConnectClicks(state_->controls, [weak](BarButton which, IDispatch* ctrl) {
    std::shared_ptr<ExplWrap> self = weak.lock();
    if (!self) return;
    if (which == BarButton::Options)
      self->optionsButton_Click(ctrl);
    else
      ButtonClick(WindowKind::Explorer, self->Key(), which, ctrl);
  });
}

namespace {
// For example, 40000 fails and -5 passes.
bool FitsInt16(long value) {
  return value >= std::numeric_limits<std::int16_t>::min() &&
         value <= std::numeric_limits<std::int16_t>::max();
}
}  // namespace

void ExplWrap::DeleteToolbar() {
  modGlobals::WriteLog("**DeleteToolbar()**");
  ToolbarControls& c = state_->controls;
  // The row and left edge are read while the bar still exists, before Delete.
  if (c.qvToolbar) {
    long row = 0;
    long left = 0;
    // The place is kept in 16 bits: one that does not fit is not taken
    // (the step fails, as any other), rather than wrapped.
    if (GetLongProp(c.qvToolbar.Get(), bar::kRowIndex, &row) && FitsInt16(row))
      modGlobals::gTBRowIdx = static_cast<std::int16_t>(row);
    if (GetLongProp(c.qvToolbar.Get(), bar::kBarLeft, &left) && FitsInt16(left))
      modGlobals::gTBLeft = static_cast<std::int16_t>(left);
    // Delete's result is ignored, and the pointer is dropped either way.
    CallMethod(c.qvToolbar.Get(), bar::kBarDelete);
    modGlobals::WriteLog("Called qvToolbar.Delete");
    c.qvToolbar.Reset();
  }
  // Click connections go even when there was no bar, and before the controls are released.
  state_->clicks.clear();
  c.ReleaseControls();
  modGlobals::WriteLog("**End DeleteToolbar()**");
}

namespace {
// The no-contact and several-contacts states of an explorer's bar.
void SetExplorerState(IDispatch* explorer, bool several) {
  ComPtr<IDispatch> commandBar = FindAddinBar(explorer);
  if (!commandBar) return;
  ComPtr<IDispatch> controls = LayoutControls(commandBar.Get());
  // Fetches the control at a layout position, or null. Every step below is skipped for a missing
  // control.
  auto at = [&](long position) {
    return GetObjectProp(controls.Get(), bar::kItem, {Variant(static_cast<int>(position))});
  };
  if (ComPtr<IDispatch> p = at(kPosSelEntryId)) PutProp(p.Get(), bar::kTag, Variant(""));
  // In both states the Dial button is hidden. Its caption goes back to "Dial Party" only in the
  // no-contact state.
  if (ComPtr<IDispatch> p = at(kPosDial)) {
    PutProp(p.Get(), bar::kVisible, Variant(false));
    if (!several) PutProp(p.Get(), bar::kCaption, Variant("Dial Party"));
  }
  // With several contacts, Add reads "Add Parties" and is shown while Launch is hidden. With none,
  // Add is hidden and Launch is shown.
  if (ComPtr<IDispatch> p = at(kPosAdd)) {
    PutProp(p.Get(), bar::kCaption, Variant(several ? "Add Parties" : "Add Party"));
    PutProp(p.Get(), bar::kTag, Variant(""));
    PutProp(p.Get(), bar::kVisible, Variant(several));
  }
  if (ComPtr<IDispatch> p = at(kPosLaunch)) PutProp(p.Get(), bar::kVisible, Variant(!several));
}
}  // namespace

void ExplWrap::ResetToolbar() {
  modGlobals::gLastEntryID.clear();
  SetExplorerState(state_->explorer.Get(), false);
}

void ExplWrap::ShowAddParties() { SetExplorerState(state_->explorer.Get(), true); }

void ExplWrap::m_objExpl_Activate() {
  modGlobals::WriteLog("**m_objExpl_Activate()**");
  CreateNewToolbar();
  modGlobals::WriteLog("**End m_objExpl_Activate()**");
}

void ExplWrap::m_objExpl_FolderSwitch() {
  // Any other folder leaves the bar as it is until the selection changes.
  if (FolderShownAsWebPage(state_->explorer.Get())) ResetToolbar();
}

void ExplWrap::m_objExpl_SelectionChange() {
  IDispatch* explorer = state_->explorer.Get();
  // A web-view folder, or gEnableDL other than 1, resets the bar before anything else is read.
  if (FolderShownAsWebPage(explorer) || modGlobals::gEnableDL != 1) {
    ResetToolbar();
    return;
  }
  ComPtr<IDispatch> selection = GetObjectProp(explorer, dispid::kSelection);
  long count = 0;
  // A count that cannot be read counts as an empty selection.
  if (!selection || !GetLongProp(selection.Get(), dispid::kCount, &count) || count < 1) {
    ResetToolbar();
    return;
  }
  ComPtr<IDispatch> first = CallForObject(selection.Get(), dispid::kItem, {Variant(1)});
  std::string messageClass;
  // A class that cannot be read counts as a contact.
  if (!first || !GetTextByName(first.Get(), "MessageClass", &messageClass)) messageClass = "IPM.Contact";
  // Only a contact selection acts on several items. For example, three selected mails reset the
  // bar, while three contacts show Add Parties.
  const bool one = count == 1;
  if (StartsWith(messageClass, "IPM.Contact")) {
    if (one)
      modGlobals::LookupContactItem(explorer, true);
    else
      ShowAddParties();
  } else if (one && StartsWith(messageClass, "IPM.Note")) {
    modGlobals::LookupMailItem(explorer, true, true);
  } else if (one && StartsWith(messageClass, "IPM.Activity")) {
    modGlobals::LookupJournalItem(explorer, true);
  } else if (one && StartsWith(messageClass, "IPM.Task")) {
    modGlobals::LookupTaskItem(explorer, true);
  } else if (one && StartsWith(messageClass, "IPM.Appointment")) {
    modGlobals::LookupAppointmentItem(explorer, true);
  } else {
    ResetToolbar();
  }
}

void ExplWrap::m_objExpl_Close() {
  std::shared_ptr<ExplWrap> self = weak_from_this().lock();  // outlives KillExpl
  modGlobals::WriteLog("**m_objExpl_Close()**");
  IDispatch* app = olApp();
  std::string version;
  // A version that cannot be read, or one starting with "9", allows one explorer to remain; any
  // other version allows none.
  const long limit = !GetTextProp(app, dispid::kVersion, &version) || StartsWith(version, "9") ? 1 : 0;
  modGlobals::WriteLog("maxCnt=" + std::to_string(limit));
  DeleteToolbar();
  // The bar is deleted before the wrapper leaves its list. The self pointer above keeps this
  // object alive through the rest.
  KillExpl(state_->key, this);

  ComPtr<IDispatch> explorers = GetObjectProp(app, dispid::kExplorers);
  ComPtr<IDispatch> inspectors = GetObjectProp(app, dispid::kInspectors);
  long explorerCount = 0;
  long inspectorCount = 0;
  const bool explorersRead = explorers && GetLongProp(explorers.Get(), dispid::kCount, &explorerCount);
  const bool inspectorsRead = inspectors && GetLongProp(inspectors.Get(), dispid::kCount, &inspectorCount);
  modGlobals::WriteLog("Application.Explorers.Count=" + (explorersRead ? std::to_string(explorerCount) : ""));
  modGlobals::WriteLog("Application.Inspectors.Count=" +
                       (inspectorsRead ? std::to_string(inspectorCount) : ""));
  // Counts that cannot be read let the test pass; so does an active
  // explorer that cannot be asked for.
  Variant active;
  const bool noActive = !GetProp(app, dispid::kActiveExplorer, &active) || !active.ToDispatch();
  // For example, with version "16.0" one explorer still open gives 1 > 0, so nothing is
  // uninitialised. An open inspector or an active explorer also blocks it.
  if ((!explorersRead || explorerCount <= limit) && noActive && (!inspectorsRead || inspectorCount <= 0)) {
    modGlobals::SaveToolbarPosition();
    modGlobals::WriteLog("Calling gBaseClass.UnInitHandler()");
    // A fresh OutAddIn is made for this one call and released right after.
    if (!state_->baseClass) state_->baseClass = std::make_shared<OutAddIn>();
    state_->baseClass->UnInitHandler();
    state_->baseClass.reset();
  }
  modGlobals::WriteLog("**End m_objExpl_Close()**");
}

void ExplWrap::optionsButton_Click(IDispatch* ctrl) {
  // A click whose Parameter reads as another wrapper's key is left to that wrapper.
  if (!OwnsClick(ctrl, state_->key)) return;
  modGlobals::WriteLog("**optionsButton_Click()**");
  OptionsDlg& dialog = TheOptionsDlg();
  dialog.InitDialog();
  // Modal over Outlook's active window.
  dialog.Show(GetActiveWindow());
  modGlobals::WriteLog("**End optionsButton_Click()**");
}

}  // namespace tessaroval_addin
