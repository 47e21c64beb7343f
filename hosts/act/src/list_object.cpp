/*
 * Exposes one list of a view to automation clients, named by its kind and owner over the shared
 * host. Each call reads the rows anew through Host::Rows or Host::RowAt, so row numbers follow the
 * store and the look-up as they stand at that call, and no cursor is kept here. The selection
 * lives in the host under the same kind and owner, so two list objects for one list share it, and
 * it is reported in row order.
 */
#include "list_object.h"

#include <algorithm>

#include "act/dispids.h"
#include "results.h"

namespace kt::act_host {

using kt::com::DispArgs;
namespace dispid = kt::act::dispid;

ListObject::ListObject(std::shared_ptr<Host> host, ListKind kind, std::string owner)
    : host_(std::move(host)), kind_(kind), owner_(std::move(owner)) {
  Members().Method("SelectedRow", dispid::kSelectedRow, 0, 0,
                   [this](const DispArgs&, VARIANT* result) { return SelectedRow(result); });
  Members().Method("RowCount", dispid::kRowCount, 0, 0, [this](const DispArgs&, VARIANT* result) {
    // The count is of the rows at this call, so it follows later look-ups and new records.
    return LongResult(result, static_cast<long>(host_->Rows(kind_, owner_).size()));
  });
  // Goes to the first row: the rows are always read fresh, so nothing is left to do.
  Members().Method("First", dispid::kList1813, 0, 0, [](const DispArgs&, VARIANT*) { return S_OK; });
  Members().Method("Field", dispid::kListField, 2, 2, [this](const DispArgs& args, VARIANT* result) {
    LONG field = 0, row = 0;
    if (HRESULT hr = args.GetLong(0, &field); FAILED(hr)) return hr;
    if (HRESULT hr = args.GetLong(1, &row); FAILED(hr)) return hr;
    const std::string id = RowId(row);
    // A negative or too-large row gives "" from RowAt and so DISP_E_BADINDEX; the field number
    // goes to the store as given.
    if (id.empty()) return DISP_E_BADINDEX;
    return TextResult(result, host_->store().Field(id, field));
  });
  Members().Method("SetField", dispid::kSetListField, 3, 3, [this](const DispArgs& args, VARIANT*) {
    LONG field = 0, row = 0;
    std::string value;
    if (HRESULT hr = args.GetLong(0, &field); FAILED(hr)) return hr;
    if (HRESULT hr = args.GetLong(1, &row); FAILED(hr)) return hr;
    if (HRESULT hr = args.GetAnsi(2, &value); FAILED(hr)) return hr;
    const std::string id = RowId(row);
    if (id.empty()) return DISP_E_BADINDEX;
    // Written at once: an edit never waits for a later save to last.
    return host_->store().SetField(id, field, value) ? S_OK : E_FAIL;
  });
  Members().Method("RowOfId", dispid::kRowOfId, 1, 1, [this](const DispArgs& args, VARIANT* result) {
    std::string id;
    if (HRESULT hr = args.GetAnsi(0, &id); FAILED(hr)) return hr;
    const std::vector<std::string> rows = host_->Rows(kind_, owner_);
    const auto at = std::find(rows.begin(), rows.end(), id);
    // Rows are numbered from 0, and -1 answers an id not in the list.
    return LongResult(result, at == rows.end() ? -1 : static_cast<long>(at - rows.begin()));
  });
  // Shows the saved rows again; the edits were saved when written.
  Members().Method("Update", dispid::kList1825, 0, 0, [](const DispArgs&, VARIANT*) { return S_OK; });
  Members().Method("SelectedIds", dispid::kSelectedIds, 0, 0,
                   [this](const DispArgs&, VARIANT* result) { return SelectedIds(result); });
  Members().Method("Select", dispid::kList1818, 2, 2, [this](const DispArgs& args, VARIANT*) {
    LONG row = 0;
    bool select = false;
    if (HRESULT hr = args.GetLong(0, &row); FAILED(hr)) return hr;
    if (HRESULT hr = args.GetBool(1, &select); FAILED(hr)) return hr;
    const std::string id = RowId(row);
    if (id.empty()) return DISP_E_BADINDEX;
    auto& selection = host_->Selection(kind_, owner_);
    // The id is stored, not the row, so a selection follows its record when rows move; selecting
    // twice or clearing an unselected row changes nothing.
    if (select) {
      selection.insert(id);
    } else {
      selection.erase(id);
    }
    return S_OK;
  });
}

std::string ListObject::RowId(long row) const { return host_->RowAt(kind_, owner_, row); }

HRESULT ListObject::SelectedRow(VARIANT* result) const {
  const std::vector<std::string> rows = host_->Rows(kind_, owner_);
  const auto& selection = host_->Selection(kind_, owner_);
  for (std::size_t row = 0; row < rows.size(); ++row) {
    // Reports the first selected row in list order, or -1 when no selected id is among the current
    // rows.
    if (selection.count(rows[row])) return LongResult(result, static_cast<long>(row));
  }
  return LongResult(result, -1);
}

HRESULT ListObject::SelectedIds(VARIANT* result) const {
  std::string ids;
  const auto& selection = host_->Selection(kind_, owner_);
  for (const std::string& id : host_->Rows(kind_, owner_)) {
    // Selected ids are joined in row order with nothing between them, and ids no longer in the
    // list are left out.
    if (selection.count(id)) ids += id;
  }
  return TextResult(result, ids);
}

}  // namespace kt::act_host
