// Application, NameSpace, MAPIFolder, Items, Selection (the windows: WindowObjects.cpp).
#include "Automation.h"
#include "ItemFields.h"
#include "OutlookObjects.h"
#include "WindowObjects.h"
#include "com/invoke.h"
#include "outlook/dispids.h"

namespace kt::outlookhost {

namespace {
namespace d = kt::outlook::dispid;
using kt::com::DispArgs;

// The name of the folder above the top folders, as Outlook names a personal store's.
constexpr char kTopFolderName[] = "Personal Folders";

// Maps the type passed to CreateItem to the message class the new record starts with. Any type not
// listed here gives null, which CreateItem turns into E_INVALIDARG.
const char* ClassOfItemType(long type) {
  switch (type) {
    case kt::outlook::kMailItem:
      return "IPM.Note";
    case kt::outlook::kAppointmentItem:
      return "IPM.Appointment";
    case kt::outlook::kJournalItem:
      return "IPM.Activity";
    case 2:
      return "IPM.Contact";
    default:
      return nullptr;
  }
}

// Holds the state weakly: an add-in keeps its Application for as long as it stays loaded.
class Application : public kt::com::DispatchObject<IDispatch> {
 public:
  // Every member below first locks state_ and answers E_FAIL when the host state no longer exists.
  // An add-in that still holds this object then gets errors, not a stale state.
  explicit Application(const StatePtr& state) : state_(state) {
    // CreateItem builds a new in-memory ItemRecord with only messageClass set. For example, the
    // mail item type gives a record whose class is "IPM.Note".
    Members().Method("CreateItem", d::kCreateItem, 1, 1, [this](const DispArgs& a, VARIANT* r) {
      StatePtr state = state_.lock();
      if (!state) return E_FAIL;
      LONG type = 0;
      if (HRESULT hr = a.GetLong(0, &type); FAILED(hr)) return hr;
      const char* messageClass = ClassOfItemType(type);
      if (!messageClass) return E_INVALIDARG;
      auto item = std::make_shared<ItemRecord>();
      item->messageClass = messageClass;
      return ReturnObject(r, NewItem(state, std::move(item)).Get());
    });
    // Only the exact text "MAPI" is accepted, compared with case. Each call hands back a new
    // NameSpace object over the same state.
    MethodOrGet(Members(), "GetNamespace", d::kGetNamespace, 1, 1, [this](const DispArgs& a, VARIANT* r) {
      StatePtr state = state_.lock();
      if (!state) return E_FAIL;
      std::string type;
      if (HRESULT hr = ArgText(a, 0, &type); FAILED(hr)) return hr;
      if (type != "MAPI") return E_INVALIDARG;
      return ReturnObject(r, NewNamespace(state).Get());
    });
    MethodOrGet(Members(), "ActiveExplorer", d::kActiveExplorer, 0, 0, [this](const DispArgs&, VARIANT* r) {
      StatePtr state = state_.lock();
      if (!state) return E_FAIL;
      ExplorerState* explorer = state->ActiveExplorer();
      // When no explorer is active the result is a null object with S_OK, not an error.
      // ActiveInspector below behaves the same way.
      return ReturnObject(r, explorer ? ExplorerObject(*state, explorer->id).Get() : nullptr);
    });
    MethodOrGet(Members(), "ActiveInspector", d::kActiveInspector, 0, 0, [this](const DispArgs&, VARIANT* r) {
      StatePtr state = state_.lock();
      if (!state) return E_FAIL;
      InspectorState* inspector = state->ActiveInspector();
      return ReturnObject(r, inspector ? InspectorObject(*state, inspector->id).Get() : nullptr);
    });
    Members().Property("Explorers", d::kExplorers, [this](const DispArgs&, VARIANT* r) {
      StatePtr state = state_.lock();
      return state ? ReturnObject(r, ExplorersObject(*state).Get()) : E_FAIL;
    });
    Members().Property("Inspectors", d::kInspectors, [this](const DispArgs&, VARIANT* r) {
      StatePtr state = state_.lock();
      return state ? ReturnObject(r, InspectorsObject(*state).Get()) : E_FAIL;
    });
    Members().Property("Version", d::kVersion, [this](const DispArgs&, VARIANT* r) {
      StatePtr state = state_.lock();
      return state ? ReturnText(r, state->version) : E_FAIL;
    });
  }

 private:
  std::weak_ptr<HostState> state_;
};

class Namespace : public kt::com::DispatchObject<IDispatch> {
 public:
  // Unlike Application, a NameSpace holds its StatePtr for as long as it lives.
  explicit Namespace(StatePtr state) : state_(std::move(state)) {
    // Profile, Password, ShowDialog, NewSession: all optional; the host has one profile.
    Members().Method("Logon", d::kLogon, 0, 4, [](const DispArgs&, VARIANT*) { return S_OK; });
    Members().Method("Logoff", d::kLogoff, 0, 0, [](const DispArgs&, VARIANT*) { return S_OK; });
    MethodOrGet(
        Members(), "GetDefaultFolder", d::kGetDefaultFolder, 1, 1, [this](const DispArgs& a, VARIANT* r) {
          LONG kind = 0;
          if (HRESULT hr = a.GetLong(0, &kind); FAILED(hr)) return hr;
          // The number is cast to FolderKind without a range check, so the store decides. A kind
          // it has no default folder for gives E_INVALIDARG.
          std::optional<FolderRecord> folder = state_->store().DefaultFolder(static_cast<FolderKind>(kind));
          if (!folder) return E_INVALIDARG;
          return ReturnObject(r, NewFolder(state_, folder->row).Get());
        });
    MethodOrGet(Members(), "GetItemFromID", d::kGetItemFromID, 1, 2, [this](const DispArgs& a, VARIANT* r) {
      std::string entryId;
      if (HRESULT hr = ArgText(a, 0, &entryId); FAILED(hr)) return hr;
      std::string storeId;
      // The store ID is optional. When given, it must equal this store's ID ignoring case.
      // Otherwise the result is a null object with S_OK, just as for an EntryID the store cannot
      // load.
      if (!a.Missing(1)) {
        if (HRESULT hr = ArgText(a, 1, &storeId); FAILED(hr)) return hr;
      }
      std::shared_ptr<ItemRecord> item;
      if (storeId.empty() || EqualNoCase(storeId, state_->store().StoreId()))
        item = state_->LoadItem(entryId);
      return ReturnObject(r, item ? NewItem(state_, std::move(item)).Get() : nullptr);
    });
  }

 private:
  // Compares lengths first, then each byte through std::toupper, so "abc" and "ABC" match but
  // "abc" and "abcd" do not.
  static bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::toupper(static_cast<unsigned char>(x)) ==
                    std::toupper(static_cast<unsigned char>(y));
           });
  }
  StatePtr state_;
};

class Folder : public kt::com::DispatchObject<IDispatch> {
 public:
  Folder(StatePtr state, std::int64_t folder) : state_(std::move(state)), folder_(folder) {
    // Each read of Items builds a new Items object over the same folder row.
    Members().Property("Items", d::kItems, [this](const DispArgs&, VARIANT* r) {
      return ReturnObject(r, NewItems(state_, folder_).Get());
    });
    Members().Property(
        "WebViewOn", d::kWebViewOn,
        [this](const DispArgs&, VARIANT* r) {
          // The folder is looked up by row on every call, so a row the store no longer has makes
          // the get fail with E_FAIL.
          std::optional<FolderRecord> f = state_->store().FolderByRow(folder_);
          return f ? ReturnBool(r, f->webViewOn) : E_FAIL;
        },
        [this](const DispArgs&, const VARIANT& value) {
          bool on = false;
          // PutValue exposes the assigned value as argument 0, so GetBool applies its usual
          // conversions. SetWebView's answer then decides between S_OK and E_FAIL.
          if (HRESULT hr = PutValue(value).args().GetBool(0, &on); FAILED(hr)) return hr;
          return state_->store().SetWebView(folder_, on) ? S_OK : E_FAIL;
        });
    Members().Property("EntryID", d::kEntryID, [this](const DispArgs&, VARIANT* r) {
      std::optional<FolderRecord> f = state_->store().FolderByRow(folder_);
      return f ? ReturnText(r, f->entryId) : E_FAIL;
    });
    Members().Property("StoreID", d::kStoreID, [this](const DispArgs&, VARIANT* r) {
      return ReturnText(r, state_->store().StoreId());
    });
    // Name and _Default share this one handler, so both read the folder's current name from the
    // store on each call.
    const auto name = [this](const DispArgs&, VARIANT* r) {
      std::optional<FolderRecord> f = state_->store().FolderByRow(folder_);
      return f ? ReturnText(r, f->name) : E_FAIL;
    };
    Members().Property("Name", d::kFolderName, name);
    Members().Property("_Default", DISPID_VALUE, name);  // a folder's default value is its name
    // The folder above, or the store's top folder for a folder at the top.
    Members().Property("Parent", d::kParent, [this](const DispArgs&, VARIANT* r) {
      std::optional<FolderRecord> f = state_->store().FolderByRow(folder_);
      if (!f) return E_FAIL;
      // A parent row of zero marks a folder at the top. Its Parent is a TopFolder built afresh on
      // each call.
      return ReturnObject(
          r, f->parent ? NewFolder(state_, f->parent).Get() : kt::com::Make<TopFolder>(state_).Get());
    });
  }

 private:
  // The folder that holds the store's folders: its name, and the NameSpace above it.
  class TopFolder : public kt::com::DispatchObject<IDispatch> {
   public:
    explicit TopFolder(StatePtr state) {
      const auto name = [](const DispArgs&, VARIANT* r) { return ReturnText(r, kTopFolderName); };
      Members().Property("Name", d::kFolderName, name);
      Members().Property("_Default", DISPID_VALUE, name);
      // TopFolder keeps only the captured StatePtr, which it needs to build a new NameSpace each
      // time its Parent is read.
      Members().Property("Parent", d::kParent, [state](const DispArgs&, VARIANT* r) {
        return ReturnObject(r, NewNamespace(state).Get());
      });
    }
  };

  StatePtr state_;
  std::int64_t folder_;
};

// A list of items by EntryID, read when asked: the Items of a folder and an explorer's Selection.
class ItemList : public kt::com::DispatchObject<IDispatch> {
 public:
  // `ids` gives the list afresh at each call (a folder's items).
  ItemList(StatePtr state, std::function<std::vector<std::string>()> ids)
      : state_(std::move(state)), ids_(std::move(ids)) {
    AddMembers();
  }
  // A list that stays as given (a selection as it was when asked for).
  ItemList(StatePtr state, std::vector<std::string> ids) : state_(std::move(state)), fixed_(std::move(ids)) {
    AddMembers();
  }

 protected:
  StatePtr state_;

 private:
  // The list now: a fixed one is not copied at each call (a loop over a
  // selection of thousands asks for each item in turn).
  const std::vector<std::string>& Ids() {
    // For a list built from a function, fixed_ is overwritten with a fresh result on every call,
    // so Count and each Item see the folder as it is at that moment. A snapshot list has no ids_
    // and returns fixed_ unchanged.
    if (ids_) fixed_ = ids_();
    return fixed_;
  }

  void AddMembers() {
    Members().Property("Count", d::kCount, [this](const DispArgs&, VARIANT* r) {
      return ReturnLong(r, static_cast<long>(Ids().size()));
    });
    MethodOrGet(Members(), "Item", d::kItem, 1, 1, [this](const DispArgs& a, VARIANT* r) {
      LONG index = 0;
      if (HRESULT hr = a.GetLong(0, &index); FAILED(hr)) return hr;
      const std::vector<std::string>& ids = Ids();
      // Indexes count from 1. With three IDs, Item(1) to Item(3) work, while Item(0) or Item(4)
      // give DISP_E_BADINDEX.
      if (index < 1 || static_cast<std::size_t>(index) > ids.size()) return DISP_E_BADINDEX;
      std::shared_ptr<ItemRecord> item = state_->LoadItem(ids[static_cast<std::size_t>(index) - 1]);
      // An ID that is still listed but whose item can no longer be loaded also gives
      // DISP_E_BADINDEX.
      if (!item) return DISP_E_BADINDEX;
      return ReturnObject(r, NewItem(state_, std::move(item)).Get());
    });
  }

  std::function<std::vector<std::string>()> ids_;
  std::vector<std::string> fixed_;
};

class Items : public ItemList {
 public:
  Items(StatePtr state, std::int64_t folder)
      : ItemList(state, [state, folder] {
          std::vector<std::string> ids;
          for (const ItemRecord& item : state->store().ItemsOf(folder)) ids.push_back(item.entryId);
          return ids;
        }) {
    // The Parent of Items is a new Folder object over the same row.
    Members().Property("Parent", d::kParent, [this, folder](const DispArgs&, VARIANT* r) {
      return ReturnObject(r, NewFolder(state_, folder).Get());
    });
  }
};

}  // namespace

// Application is given the shared pointer only so it can keep a weak reference taken from it.
ComPtr<IDispatch> NewApplication(StatePtr state) { return kt::com::Make<Application>(state); }
ComPtr<IDispatch> NewNamespace(StatePtr state) { return kt::com::Make<Namespace>(std::move(state)); }
ComPtr<IDispatch> NewFolder(StatePtr state, std::int64_t folder) {
  return kt::com::Make<Folder>(std::move(state), folder);
}
ComPtr<IDispatch> NewItems(StatePtr state, std::int64_t folder) {
  return kt::com::Make<Items>(std::move(state), folder);
}
ComPtr<IDispatch> NewSelection(StatePtr state, std::vector<std::string> entryIds) {
  // A snapshot: the selection as it was when the caller asked for it.
  return kt::com::Make<ItemList>(std::move(state), std::move(entryIds));
}

// Recovers the folder row behind an Items object that a client hands back. It reads the object's
// Parent through IDispatch, takes that folder's EntryID and looks it up in the store. A null
// pointer, a failed Parent get or an EntryID the store does not know each give 0.
std::int64_t FolderOfItems(HostState& state, IDispatch* items) {
  if (!items) return 0;
  kt::com::Variant parent;
  if (FAILED(kt::com::Invoke(items, d::kParent, DISPATCH_PROPERTYGET, &parent))) return 0;
  ComPtr<IDispatch> folder = parent.ToDispatch();
  std::optional<FolderRecord> record = state.store().FolderByEntryId(EntryIdOf(folder.Get()));
  return record ? record->row : 0;
}

}  // namespace kt::outlookhost
