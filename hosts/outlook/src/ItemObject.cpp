// Items of every class (contact, journal, mail, appointment) and their
// Attachments and Links. An item object holds its record; changes are kept
// there until Save or Close(0) stores them. Every item is a source of the
// item events (outlook/office.h); the host fires them on the item object of
// the inspector that shows it.
#include <cstdlib>
#include <string>

#include "Automation.h"
#include "EventSource.h"
#include "ItemFields.h"
#include "OutlookObjects.h"
#include "WindowActions.h"
#include "WindowObjects.h"
#include "outlook/dispids.h"
#include "outlook/office.h"

namespace kt::outlookhost {

namespace {
namespace d = kt::outlook::dispid;
using kt::com::DispArgs;

// The date an unset date field reads as, as Outlook answers "none".
constexpr double kNoDate = 949998.0;

constexpr long kCloseSave = kt::outlook::olSave;
constexpr long kCloseDiscard = kt::outlook::olDiscard;
constexpr long kClosePrompt = kt::outlook::olPromptForSave;

class Attachments : public kt::com::DispatchObject<IDispatch> {
 public:
  explicit Attachments(std::shared_ptr<ItemRecord> item) : item_(std::move(item)) {
    Members().Property("Count", d::kCount, [this](const DispArgs&, VARIANT* r) {
      return ReturnLong(r, static_cast<long>(item_->attachments.size()));
    });
    // Add(Source, Type, Position, DisplayName): a link to a file by its path.
    Members().Method("Add", d::kAttachmentsAdd, 1, 4, [this](const DispArgs& a, VARIANT*) {
      Attachment attachment;
      if (HRESULT hr = ArgText(a, 0, &attachment.source); FAILED(hr)) return hr;
      LONG type = 1, position = 0;
      if (HRESULT hr = a.OptionalLong(1, 1, &type); FAILED(hr)) return hr;
      if (HRESULT hr = a.OptionalLong(2, 0, &position); FAILED(hr)) return hr;
      attachment.type = type;
      attachment.position = position;
      if (!a.Missing(3)) {
        if (HRESULT hr = ArgText(a, 3, &attachment.displayName); FAILED(hr)) return hr;
      }
      if (attachment.displayName.empty()) {
        // The file's own name; the path may use either separator.
        const std::size_t slash = attachment.source.find_last_of("\\/");
        attachment.displayName = attachment.source.substr(slash == std::string::npos ? 0 : slash + 1);
      }
      item_->attachments.push_back(std::move(attachment));
      item_->changed = true;
      return S_OK;
    });
  }

 private:
  std::shared_ptr<ItemRecord> item_;
};

// One link of an item: its Item is the linked item, read from the store when
// asked (a linked item that is gone fails the call).
class Link : public kt::com::DispatchObject<IDispatch> {
 public:
  Link(std::weak_ptr<HostState> state, std::string entryId)
      : state_(std::move(state)), entryId_(std::move(entryId)) {
    Members().Property("Item", d::kLinkItem, [this](const DispArgs&, VARIANT* r) {
      StatePtr state = state_.lock();
      if (!state) return E_FAIL;
      std::shared_ptr<ItemRecord> item = state->LoadItem(entryId_);
      if (!item) return E_FAIL;
      return ReturnObject(r, NewItem(state, std::move(item)).Get());
    });
  }

 private:
  std::weak_ptr<HostState> state_;
  std::string entryId_;
};

class Links : public kt::com::DispatchObject<IDispatch> {
 public:
  Links(std::weak_ptr<HostState> state, std::shared_ptr<ItemRecord> item)
      : state_(std::move(state)), item_(std::move(item)) {
    Members().Property("Count", d::kCount, [this](const DispArgs&, VARIANT* r) {
      return ReturnLong(r, static_cast<long>(item_->links.size()));
    });
    MethodOrGet(Members(), "Item", d::kItem, 1, 1, [this](const DispArgs& a, VARIANT* r) {
      LONG index = 0;
      if (HRESULT hr = a.GetLong(0, &index); FAILED(hr)) return hr;
      if (index < 1 || static_cast<std::size_t>(index) > item_->links.size()) return DISP_E_BADINDEX;
      return ReturnObject(
          r, kt::com::Make<Link>(state_, item_->links[static_cast<std::size_t>(index) - 1]).Get());
    });
    // Add(item): the item must be a saved one (it is linked by its EntryID).
    Members().Method("Add", d::kLinksAdd, 1, 1, [this](const DispArgs& a, VARIANT*) {
      ComPtr<IDispatch> target;
      if (HRESULT hr = a.GetDispatch(0, &target); FAILED(hr)) return hr;
      const std::string entryId = EntryIdOf(target.Get());
      if (entryId.empty()) return E_INVALIDARG;
      item_->links.push_back(entryId);
      item_->changed = true;
      return S_OK;
    });
  }

 private:
  std::weak_ptr<HostState> state_;
  std::shared_ptr<ItemRecord> item_;
};

// Holds the state weakly: an inspector's item is kept with the state.
class Item : public EventSource {
 public:
  Item(const StatePtr& state, std::shared_ptr<ItemRecord> item)
      : EventSource(state, kt::office::DIID_ItemEvents), item_(std::move(item)) {
    Members().Property(
        "MessageClass", d::kMessageClass,
        [this](const DispArgs&, VARIANT* r) { return ReturnText(r, item_->messageClass); },
        [this](const DispArgs&, const VARIANT& value) {
          return ArgText(PutValue(value).args(), 0, &item_->messageClass);
        });
    Members().Property("EntryID", d::kEntryID,
                       [this](const DispArgs&, VARIANT* r) { return ReturnText(r, item_->entryId); });
    Members().Property("Class", d::kClass, [this](const DispArgs&, VARIANT* r) {
      return ReturnLong(r, ItemClassOf(item_->messageClass));
    });
    Members().Property("Saved", d::kSaved, [this](const DispArgs&, VARIANT* r) {
      return ReturnBool(r, !item_->entryId.empty() && !item_->changed);
    });
    // The folder that holds the item; an unsaved item's is the one it will be saved into.
    Members().Property("Parent", d::kParent, [this](const DispArgs&, VARIANT* r) {
      StatePtr state = State();
      if (!state) return E_FAIL;
      const std::int64_t folder = item_->folder ? item_->folder : state->FolderForClass(item_->messageClass);
      return ReturnObject(r, folder ? NewFolder(state, folder).Get() : nullptr);
    });
    const ItemKind kind = KindOfClass(item_->messageClass);
    for (const ItemField& field : ItemFields()) {
      if (field.dispid == 0 || (field.kinds & kind) == 0) continue;
      Members().Property(
          field.name, field.dispid, [this, &field](const DispArgs&, VARIANT* r) { return Get(field, r); },
          [this, &field](const DispArgs&, const VARIANT& value) {
            PutValue put(value);
            return Put(field, put.args());
          });
    }
    Members().Property("Attachments", d::kAttachments, [this](const DispArgs&, VARIANT* r) {
      return ReturnObject(r, kt::com::Make<Attachments>(item_).Get());
    });
    Members().Property("Links", d::kLinks, [this](const DispArgs&, VARIANT* r) {
      return ReturnObject(r, kt::com::Make<Links>(State(), item_).Get());
    });
    Members().Method("Save", d::kSave, 0, 0, [this](const DispArgs&, VARIANT*) {
      StatePtr state = State();
      return state ? SaveItemObject(*state, this, *item_) : E_FAIL;
    });
    Members().Method("Close", d::kClose, 1, 1, [this](const DispArgs& a, VARIANT*) {
      LONG mode = 0;
      if (HRESULT hr = a.GetLong(0, &mode); FAILED(hr)) return hr;
      if (mode != kCloseSave && mode != kCloseDiscard && mode != kClosePrompt) return E_INVALIDARG;
      StatePtr state = State();
      if (!state) return E_FAIL;
      // Prompting has nobody to ask here: it saves, as the user who answers yes.
      if (mode != kCloseDiscard) {
        if (HRESULT hr = SaveItemObject(*state, this, *item_); FAILED(hr)) return hr;
      }
      std::vector<int> windows;
      for (const InspectorState& inspector : state->inspectors()) {
        if (inspector.item == item_) windows.push_back(inspector.id);
      }
      for (int id : windows) CloseInspectorWindow(*state, id, kCloseDiscard);
      return S_OK;
    });
    Members().Method("Display", d::kDisplay, 0, 1, [this](const DispArgs&, VARIANT*) {
      StatePtr state = State();
      if (!state) return E_FAIL;
      for (const InspectorState& inspector : state->inspectors()) {
        if (inspector.item == item_) return S_OK;
      }
      OpenInspectorWindow(*state, item_, false, ComPtr<IDispatch>(this));
      return S_OK;
    });
  }

 private:
  HRESULT Get(const ItemField& field, VARIANT* r) const {
    const std::string value = item_->Field(field.name);
    switch (field.type) {
      case FieldType::kDate: {
        double date = kNoDate;
        if (!value.empty() && !ParseDateText(value, &date)) date = kNoDate;
        r->vt = VT_DATE;
        r->date = date;
        return S_OK;
      }
      case FieldType::kLong:
        return ReturnLong(r, std::strtol(value.c_str(), nullptr, 10));
      case FieldType::kText:
        break;
    }
    return ReturnText(r, value);
  }

  HRESULT Put(const ItemField& field, const DispArgs& a) {
    std::string value;
    switch (field.type) {
      case FieldType::kDate: {
        DATE date = 0;
        if (HRESULT hr = a.GetDate(0, &date); FAILED(hr)) return hr;
        value = DateText(date);
        if (value.empty()) return DISP_E_OVERFLOW;
        break;
      }
      case FieldType::kLong: {
        LONG number = 0;
        if (HRESULT hr = a.GetLong(0, &number); FAILED(hr)) return hr;
        value = std::to_string(number);
        if (!FieldValueAllowed(field, value)) return E_INVALIDARG;
        break;
      }
      case FieldType::kText:
        if (HRESULT hr = ArgText(a, 0, &value); FAILED(hr)) return hr;
        break;
    }
    item_->fields[field.name] = std::move(value);
    item_->changed = true;
    return S_OK;
  }

  std::shared_ptr<ItemRecord> item_;
};

}  // namespace

ComPtr<IDispatch> NewItem(StatePtr state, std::shared_ptr<ItemRecord> item) {
  return kt::com::Make<Item>(std::move(state), std::move(item));
}

}  // namespace kt::outlookhost
