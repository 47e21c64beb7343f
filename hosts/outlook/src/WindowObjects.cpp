// Explorers, Inspectors, Explorer and Inspector, made once per window.
#include "WindowObjects.h"

#include <functional>

#include "Automation.h"
#include "EventSource.h"
#include "ItemFields.h"
#include "OutlookObjects.h"
#include "WindowActions.h"
#include "com/connection_point.h"
#include "outlook/dispids.h"
#include "outlook/office.h"

namespace kt::outlookhost {

namespace {
namespace d = kt::outlook::dispid;
namespace e = kt::office::eventdispid;
using kt::com::DispArgs;

// Explorers and Inspectors: Count, Item(index from 1), and the new-window event.
class WindowCollection : public EventSource {
 public:
  using Counter = std::function<long(HostState&)>;
  using Getter = std::function<ComPtr<IDispatch>(HostState&, long index)>;

  WindowCollection(std::weak_ptr<HostState> state, REFIID outgoing, Counter count, Getter item)
      : EventSource(std::move(state), outgoing) {
    // Count and Item ask the given functions each time, so they follow windows as they open and
    // close; when the state is gone, both answer E_FAIL.
    Members().Property("Count", d::kCount, [this, count](const DispArgs&, VARIANT* r) {
      StatePtr s = State();
      return s ? ReturnLong(r, count(*s)) : E_FAIL;
    });
    const auto byIndex = [this, count, item](const DispArgs& a, VARIANT* r) {
      StatePtr s = State();
      if (!s) return E_FAIL;
      LONG index = 0;
      if (HRESULT hr = a.GetLong(0, &index); FAILED(hr)) return hr;
      // The index is 1-based against the current count: with two windows, Item(3) and Item(0) give
      // DISP_E_BADINDEX.
      if (index < 1 || index > count(*s)) return DISP_E_BADINDEX;
      return ReturnObject(r, item(*s, index).Get());
    };
    MethodOrGet(Members(), "Item", d::kItem, 1, 1, byIndex);
  }
};

class Explorer : public EventSource {
 public:
  Explorer(std::weak_ptr<HostState> state, int id, std::shared_ptr<CommandBarSet> bars)
      : EventSource(std::move(state), kt::office::DIID_ExplorerEvents), id_(id), bars_(std::move(bars)) {
    Members().Property("CurrentFolder", d::kCurrentFolder, [this](const DispArgs&, VARIANT* r) {
      StatePtr s = State();
      ExplorerState* e = s ? s->FindExplorer(id_) : nullptr;
      // Folder row 0 gives no object.
      return ReturnObject(r, e && e->folder ? NewFolder(s, e->folder).Get() : nullptr);
    });
    Members().Property("Selection", d::kSelection, [this](const DispArgs&, VARIANT* r) {
      StatePtr s = State();
      if (!s) return E_FAIL;
      ExplorerState* e = s->FindExplorer(id_);
      return ReturnObject(r, NewSelection(s, e ? e->selection : std::vector<std::string>{}).Get());
    });
    Members().Property("CommandBars", d::kCommandBars, [this](const DispArgs&, VARIANT* r) {
      return ReturnObject(r, bars_->Collection().Get());
    });
  }

 private:
  int id_;
  std::shared_ptr<CommandBarSet> bars_;
};

// Where the host puts item windows: a cascade of 16 steps, a further cascade
// beside it for each 16 more, so that two open windows never share a place.
long CascadeLeft(int place) { return 40 + 24 * (place % 16) + 400 * (place / 16); }
// For example, place 0 is at (40,40), place 15 at (400,400), place 16 at (440,40) and place 17 at
// (464,64).
long CascadeTop(int place) { return 40 + 24 * (place % 16); }

// The editor an item window uses: Word for a WordMail window, else the one of
// the mail's BodyFormat, else of the richest body the mail has.
long EditorTypeOf(const InspectorState& inspector) {
  namespace o = kt::outlook;
  if (inspector.wordMail) return o::olEditorWord;
  const ItemRecord& item = *inspector.item;
  const std::string format = item.Field("BodyFormat");
  // BodyFormat is stored as decimal text, so it is compared with the constants turned into text.
  // An absent or unknown value falls through to which bodies are non-empty.
  if (format == std::to_string(o::olFormatHTML)) return o::olEditorHTML;
  if (format == std::to_string(o::olFormatRichText)) return o::olEditorRTF;
  if (format == std::to_string(o::olFormatPlain)) return o::olEditorText;
  if (!item.Field("HTMLBody").empty()) return o::olEditorHTML;
  if (!item.Field("RTFBody").empty()) return o::olEditorRTF;
  return o::olEditorText;
}

class Inspector : public EventSource {
 public:
  Inspector(std::weak_ptr<HostState> state, int id, std::shared_ptr<CommandBarSet> bars)
      : EventSource(std::move(state), kt::office::DIID_InspectorEvents), id_(id), bars_(std::move(bars)) {
    Members().Property("CurrentItem", d::kCurrentItem, [this](const DispArgs&, VARIANT* r) {
      StatePtr s = State();
      return ReturnObject(r, s ? InspectorItemObject(*s, id_).Get() : nullptr);
    });
    // DISPID_VALUE makes Caption the object's default property.
    Members().Property("Caption", DISPID_VALUE, [this](const DispArgs&, VARIANT* r) {
      StatePtr s = State();
      InspectorState* i = s ? s->FindInspector(id_) : nullptr;
      return i ? ReturnText(r, InspectorCaption(*i->item)) : E_FAIL;
    });
    Members().Property("IsWordMail", d::kIsWordMail, [this](const DispArgs&, VARIANT* r) {
      StatePtr s = State();
      InspectorState* i = s ? s->FindInspector(id_) : nullptr;
      return i ? ReturnBool(r, i->wordMail) : E_FAIL;
    });
    Members().Property("EditorType", d::kEditorType, [this](const DispArgs&, VARIANT* r) {
      StatePtr s = State();
      InspectorState* i = s ? s->FindInspector(id_) : nullptr;
      return i ? ReturnLong(r, EditorTypeOf(*i)) : E_FAIL;
    });
    Members().Property("Left", d::kLeft, [this](const DispArgs&, VARIANT* r) {
      StatePtr s = State();
      InspectorState* i = s ? s->FindInspector(id_) : nullptr;
      return i ? ReturnLong(r, CascadeLeft(i->place)) : E_FAIL;
    });
    Members().Property("Top", d::kTop, [this](const DispArgs&, VARIANT* r) {
      StatePtr s = State();
      InspectorState* i = s ? s->FindInspector(id_) : nullptr;
      return i ? ReturnLong(r, CascadeTop(i->place)) : E_FAIL;
    });
    Members().Property("CommandBars", d::kCommandBars, [this](const DispArgs&, VARIANT* r) {
      return ReturnObject(r, bars_->Collection().Get());
    });
    Members().Method("Close", d::kInspectorClose, 1, 1, [this](const DispArgs& a, VARIANT*) {
      LONG mode = 0;
      if (HRESULT hr = a.GetLong(0, &mode); FAILED(hr)) return hr;
      // The mode is checked before the window lookup, so a bad mode gives E_INVALIDARG even for a
      // closed window.
      if (mode != kt::outlook::olSave && mode != kt::outlook::olDiscard &&
          mode != kt::outlook::olPromptForSave)
        return E_INVALIDARG;
      StatePtr s = State();
      if (!s) return E_FAIL;
      // A window that is gone already (its close came first) has nothing left to do.
      if (!s->FindInspector(id_)) return S_OK;
      return CloseInspectorWindow(*s, id_, mode);
    });
  }

 private:
  int id_;
  std::shared_ptr<CommandBarSet> bars_;
};

kt::com::ConnectionPoint* PointOf(IUnknown* source, REFIID outgoing) {
  // This gives null when there is no source, no connection point container, or no point for that
  // interface, and every caller then fires nothing.
  if (!source) return nullptr;
  ComPtr<IConnectionPointContainer> container;
  if (FAILED(source->QueryInterface(IID_IConnectionPointContainer,
                                    reinterpret_cast<void**>(container.GetAddressOf())))) {
    return nullptr;
  }
  ComPtr<IConnectionPoint> point;
  if (FAILED(container->FindConnectionPoint(outgoing, point.GetAddressOf()))) return nullptr;
  // Every event source of the host holds kt::com::ConnectionPoint members,
  // which share their container's reference count.
  return static_cast<kt::com::ConnectionPoint*>(point.Get());
}

// Explorers or Inspectors over the state's list of such windows, made once into *slot.
template <class Window>
ComPtr<IDispatch> CollectionOf(HostState& state, ComPtr<IDispatch>* slot, REFIID events,
                               const std::vector<Window>& (HostState::*windows)() const,
                               ComPtr<IDispatch> (*object)(HostState&, int)) {
  // The collection is made once and kept in the state's slot, so every call returns the same
  // object and its sinks persist. The member pointer is read at each call, so the lambdas see the
  // current list.
  if (!*slot) {
    *slot = kt::com::Make<WindowCollection>(
        state.weak_from_this(), events,
        [windows](HostState& s) { return static_cast<long>((s.*windows)().size()); },
        [windows, object](HostState& s, long index) {
          // The index was already checked against the count, and 1 maps to element 0.
          return object(s, (s.*windows)()[static_cast<std::size_t>(index - 1)].id);
        });
  }
  return *slot;
}

}  // namespace

ComPtr<IDispatch> ExplorersObject(HostState& state) {
  return CollectionOf(state, &state.explorersObject, kt::office::DIID_ExplorersEvents, &HostState::explorers,
                      &ExplorerObject);
}

ComPtr<IDispatch> InspectorsObject(HostState& state) {
  return CollectionOf(state, &state.inspectorsObject, kt::office::DIID_InspectorsEvents,
                      &HostState::inspectors, &InspectorObject);
}

ComPtr<IDispatch> ExplorerObject(HostState& state, int id) {
  ExplorerState* e = state.FindExplorer(id);
  if (!e) return nullptr;
  // The object is made on first use and kept in the window's state; an unknown id gives null.
  if (!e->object) e->object = kt::com::Make<Explorer>(state.weak_from_this(), id, e->bars);
  return e->object;
}

ComPtr<IDispatch> InspectorObject(HostState& state, int id) {
  InspectorState* i = state.FindInspector(id);
  if (!i) return nullptr;
  if (!i->object) i->object = kt::com::Make<Inspector>(state.weak_from_this(), id, i->bars);
  return i->object;
}

ComPtr<IDispatch> InspectorItemObject(HostState& state, int id) {
  InspectorState* i = state.FindInspector(id);
  if (!i) return nullptr;
  // The item object is made over the shared record unless OpenInspectorWindow stored one already.
  if (!i->itemObject) i->itemObject = NewItem(state.shared_from_this(), i->item);
  return i->itemObject;
}

void FireEvent(IUnknown* source, REFIID outgoing, DISPID dispid,
               std::initializer_list<kt::com::Variant> args) {
  if (kt::com::ConnectionPoint* point = PointOf(source, outgoing)) point->Fire(dispid, args);
}

bool FireCancellable(IUnknown* source, REFIID outgoing, DISPID dispid,
                     std::initializer_list<kt::com::Variant> args) {
  kt::com::ConnectionPoint* point = PointOf(source, outgoing);
  if (!point) return false;
  VARIANT_BOOL cancel = VARIANT_FALSE;
  std::vector<kt::com::Variant> all(args);
  // Cancel goes last, by reference. Sinks run in turn and any of them may set or reset it, so the
  // final value decides.
  all.push_back(kt::com::Variant::ByRef(&cancel));
  // Shallow copies: the Variants above keep the references.
  const std::vector<VARIANT> raw(all.begin(), all.end());
  point->Fire(dispid, std::span<const VARIANT>(raw.data(), raw.size()));
  return cancel != VARIANT_FALSE;
}

void EndEvents(IUnknown* source, REFIID outgoing) {
  if (kt::com::ConnectionPoint* point = PointOf(source, outgoing)) point->UnadviseAll();
}

std::string InspectorCaption(const ItemRecord& item) {
  const ItemKind kind = KindOfClass(item.messageClass);
  // Contacts use FullName and other items use Subject, so a task with Subject "Call" gives "Call -
  // Task". Mail, distribution lists and unknown classes read "Message".
  std::string title = item.Field(kind == kContactKind ? "FullName" : "Subject");
  if (title.empty()) title = "Untitled";
  const char* what = "Message";
  switch (ItemClassOf(item.messageClass)) {
    case kt::outlook::kClassContact:
      what = "Contact";
      break;
    case kt::outlook::kClassAppointment:
      what = "Appointment";
      break;
    case kt::outlook::kClassJournal:
      what = "Journal Entry";
      break;
    case kt::outlook::kClassTask:
      what = "Task";
      break;
    default:
      break;
  }
  return title + " - " + what;
}

long ItemClassOf(const std::string& messageClass) {
  struct Prefix {
    const char* prefix;
    long itemClass;
  };
  constexpr long kClassDistList = 69;
  static constexpr Prefix kPrefixes[] = {
      {"IPM.Note", kt::outlook::kClassMail},
      {"IPM.Contact", kt::outlook::kClassContact},
      {"IPM.DistList", kClassDistList},
      {"IPM.Appointment", kt::outlook::kClassAppointment},
      {"IPM.Activity", kt::outlook::kClassJournal},
      {"IPM.Task", kt::outlook::kClassTask},
  };
  for (const Prefix& p : kPrefixes) {
    const std::string prefix = p.prefix;
    // A prefix matches only at the end or before a '.': "IPM.Note.SMIME" counts as mail, while
    // "IPM.Notes" and a class shorter than the prefix match nothing and fall to 0.
    if (messageClass.compare(0, prefix.size(), prefix) == 0 &&
        (messageClass.size() == prefix.size() || messageClass[prefix.size()] == '.')) {
      return p.itemClass;
    }
  }
  return 0;
}

}  // namespace kt::outlookhost
