// The two wrapper lists and the operations that add and remove wrappers as
// Outlook's windows come and go.
#include "WrapperLists.h"

#include <string>

#include "AddinConnection.h"
#include "ComCalls.h"
#include "ExplWrap.h"
#include "InspWrap.h"
#include "modGlobals.h"
#include "outlook/dispids.h"

namespace tessaroval_addin {

namespace dispid = kt::outlook::dispid;
using modGlobals::WriteLog;

std::int16_t gExplKey = 0;
std::int16_t gInspKey = 0;

WrapperCollection<ExplWrap>& gcolExplWrap() {
  static WrapperCollection<ExplWrap> collection;
  return collection;
}
WrapperCollection<InspWrap>& gcolInspWrap() {
  static WrapperCollection<InspWrap> collection;
  return collection;
}

namespace {

// The default values (DISPID_VALUE) of two windows are equal; a get that
// fails makes the test pass.
bool SameCaption(IDispatch* a, IDispatch* b) {
  std::string first;
  std::string second;
  if (!GetTextProp(a, DISPID_VALUE, &first) || !GetTextProp(b, DISPID_VALUE, &second)) return true;
  return first == second;
}

// One coordinate of two windows is equal; a get that fails makes the test pass.
bool SamePosition(IDispatch* a, IDispatch* b, DISPID id) {
  long first = 0;
  long second = 0;
  if (!GetLongProp(a, id, &first) || !GetLongProp(b, id, &second)) return true;
  return first == second;
}

// The item does not lie in the Outbox; a failed get counts as not.
bool OutsideOutbox(IDispatch* item) {
  std::string folder;
  if (!GetTextProp(GetObjectProp(item, dispid::kParent).Get(), DISPID_VALUE, &folder)) return true;
  return folder != "Outbox";
}

constexpr long kMail = 43;
constexpr long kContact = 40;
constexpr long kAppointment = 26;
constexpr long kJournal = 42;
constexpr long kTask = 48;

// The wrapper's item setter for an item kind; null for other kinds.
void (InspWrap::*ItemSetter(long kind))(IDispatch*) {
  switch (kind) {
    case kMail:
      return &InspWrap::SetMailItem;
    case kContact:
      return &InspWrap::SetContactItem;
    case kAppointment:
      return &InspWrap::SetAppointmentItem;
    case kJournal:
      return &InspWrap::SetJournalItem;
    case kTask:
      return &InspWrap::SetTaskItem;
    default:
      return nullptr;
  }
}

}  // namespace

HRESULT AddExpl(IDispatch* explorer) {
  WriteLog("**AddExpl()**");
  if (!explorer) return E_POINTER;
  auto wrapper = std::make_shared<ExplWrap>();
  wrapper->SetExplorer(explorer);
  wrapper->SetKey(gExplKey);
  if (!gcolExplWrap().Add(std::to_string(gExplKey), wrapper)) return kUnexpectedError;
  WriteLog("Added gcolExplWrap");
  wrapper->CreateNewToolbar();
  ++gExplKey;
  wrapper.reset();
  WriteLog("**End AddExpl()**");
  return S_OK;
}

HRESULT KillExpl(std::int16_t key, ExplWrap* wrapper) {
  WriteLog("**KillExpl()**");
  const std::string name = std::to_string(key);
  const auto entry = gcolExplWrap().Find(name);
  if (!entry || entry.get() != wrapper) return kUnexpectedError;
  WriteLog("Calling gcolExplWrap.Remove()...");
  gcolExplWrap().Remove(name);
  WriteLog("**End KillExpl()**");
  return S_OK;
}

bool InspectorWanted(IDispatch* inspector) {
  std::string messageClass;
  const bool known =
      GetTextProp(GetObjectProp(inspector, dispid::kCurrentItem).Get(), dispid::kMessageClass, &messageClass);
  // A class that cannot be read is taken for a mail.
  if (!known || messageClass.starts_with("IPM.Note")) {
    bool wordMail = true;
    const bool plainEditor = GetBoolProp(inspector, dispid::kIsWordMail, &wordMail) && !wordMail;
    return modGlobals::gEnableTBEI == 1 && plainEditor;
  }
  if (messageClass.starts_with("IPM.Contact")) return modGlobals::gEnableTBCTI == 1;
  if (messageClass.starts_with("IPM.Appointment")) return modGlobals::gEnableTBCLI == 1;
  if (messageClass.starts_with("IPM.Activity")) return modGlobals::gEnableTBJI == 1;
  if (messageClass.starts_with("IPM.Task")) return modGlobals::gEnableTBTI == 1;
  return false;
}

void AddInsp(IDispatch* inspector) {
  if (gInspKey == 0) gInspKey = 100;
  bool createNew = true;
  ComPtr<IDispatch> item = GetObjectProp(inspector, dispid::kCurrentItem);
  long kind = 0;
  GetLongProp(item.Get(), dispid::kClass, &kind);

  const long count = gcolInspWrap().Count();
  for (long i = 1; i <= count; ++i) {
    const auto wrapper = gcolInspWrap().Item(i);
    if (!wrapper || wrapper->inspType() != kind) continue;
    if (kind == kMail) {
      // Outlook 9 shows the next mail in the active item window; later
      // versions in the wrapper's own.
      std::string version;
      const bool outlook9 = !OutlookVersion(&version) || version.starts_with("9");
      const ComPtr<IDispatch> reference = outlook9 ? GetObjectProp(olApp(), dispid::kActiveInspector)
                                                   : ComPtr<IDispatch>(wrapper->m_objInsp());
      if (!SameCaption(inspector, reference.Get()) || !OutsideOutbox(item.Get()) ||
          !SamePosition(reference.Get(), inspector, dispid::kLeft) ||
          !SamePosition(reference.Get(), inspector, dispid::kTop)) {
        continue;
      }
      createNew = false;
      if (wrapper->item_loaded()) {
        wrapper->SetMailItem(item.Get());
        break;
      }
    } else if (auto setter = ItemSetter(kind)) {
      const ComPtr<IDispatch> active = GetObjectProp(olApp(), dispid::kActiveInspector);
      if (!SameCaption(inspector, active.Get())) continue;
      createNew = false;
      ((*wrapper).*setter)(item.Get());
      break;
    }
  }

  if (!createNew) return;
  auto wrapper = std::make_shared<InspWrap>();
  wrapper->SetInspector(inspector);
  wrapper->SetKey(gInspKey);
  if (auto setter = ItemSetter(kind)) {
    ((*wrapper).*setter)(item.Get());
  } else {
    wrapper->SetOutlItem(item.Get());
  }
  gcolInspWrap().Add(std::to_string(gInspKey), wrapper);
  ++gInspKey;
}

void KillInsp(std::int16_t key, InspWrap* wrapper) {
  const std::string name = std::to_string(key);
  const auto entry = gcolInspWrap().Find(name);
  // Anything else is the absorbed "Unexpected Error in KillInsp".
  if (entry && entry.get() == wrapper) gcolInspWrap().Remove(name);
}

}  // namespace tessaroval_addin
