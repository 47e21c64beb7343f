// One list of a view (see host.h for what each list shows).
#pragma once

#include <memory>
#include <string>

#include "act_host/host.h"
#include "com/dispatch_object.h"

namespace kt::act_host {

class ListObject : public kt::com::DispatchObject<IDispatch> {
 public:
  ListObject(std::shared_ptr<Host> host, ListKind kind, std::string owner);

 private:
  // The row's record id, or "" when there is no such row.
  std::string RowId(long row) const;
  HRESULT SelectedRow(VARIANT* result) const;
  HRESULT SelectedIds(VARIANT* result) const;

  std::shared_ptr<Host> host_;
  ListKind kind_;
  std::string owner_;
};

}  // namespace kt::act_host
