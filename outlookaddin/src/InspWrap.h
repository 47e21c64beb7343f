// The add-in's object for one Outlook item window (an inspector): its bar,
// the lookups when its item is opened or read, the dial-link clean-up of a
// mail, the window's close handling and the click handlers of its buttons.
#pragma once

#include <cstdint>
#include <memory>

#include "win32/comptr.h"
#include "win32/dispatch.h"

namespace tessaroval_addin {

struct ToolbarControls;

class InspWrap : public std::enable_shared_from_this<InspWrap> {
 public:
  InspWrap();
  ~InspWrap();
  InspWrap(const InspWrap&) = delete;
  InspWrap& operator=(const InspWrap&) = delete;

  // Binds the inspector and its Close event; the wrapper must be held by a
  // shared_ptr by then (so must it for the item bindings below).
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
  bool linksStripped() const;

  void CreateNewToolbar();
  void DeleteToolbar();
  void ResetForOtherItem();
  void ResetToolbar();
  // Takes the dial-link markup out of the bound mail.
  void StripDialLinks();

  // The events (also run directly by tests). The mail's: Open, Read, Write,
  // Send, Close, and Reply, ReplyAll and Forward alike; the other kinds':
  // Open, Read, Close.
  void mItem_Open();
  void mItem_Read();
  void mItem_Write();
  void mItem_Send();
  void mItem_Close();
  void mItem_Reply();
  void otherItem_Open();
  void otherItem_Read();
  void otherItem_Close();
  void m_objInsp_Close();

  // The bar's controls as this wrapper keeps them (null members where none).
  const ToolbarControls& Controls() const;

 private:
  struct State;
  std::unique_ptr<State> state_;

  void BindItem(IDispatch* item, std::int16_t type);
  void LookupItem();
};

}  // namespace tessaroval_addin
