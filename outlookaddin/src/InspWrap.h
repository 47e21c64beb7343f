// The add-in's object for one Outlook item window (an inspector): its bar,
// the lookups when its item is opened or read, the dial-link clean-up of a
// mail, the window's close handling and the click handlers of its buttons.
#pragma once

#include <cstdint>
#include <memory>

#include "win32/comptr.h"
#include "win32/dispatch.h"

namespace tessaroval_addin {

class InspWrap : public std::enable_shared_from_this<InspWrap> {
 public:
  InspWrap();
  ~InspWrap();
  InspWrap(const InspWrap&) = delete;
  InspWrap& operator=(const InspWrap&) = delete;

  // Binds the inspector and its Close event.
  void SetInspector(IDispatch* inspector);
  void SetKey(std::int16_t key);
  std::int16_t Key() const;

  // The properties mailItem, ContactItem, AppointmentItem, JournalItem and
  // TaskItem set through these.
  void SetOutlItem(IDispatch* item);
  void SetMailItem(IDispatch* item);
  void SetContactItem(IDispatch* item);
  void SetAppointmentItem(IDispatch* item);
  void SetJournalItem(IDispatch* item);
  void SetTaskItem(IDispatch* item);

  // Read by the connection's AddInsp.
  std::int16_t inspType() const;
  IDispatch* m_objInsp() const;
  bool item_loaded() const;

  void CreateNewToolbar();
  void DeleteToolbar();
  void ResetForOtherItem();
  void ResetToolbar();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tessaroval_addin
