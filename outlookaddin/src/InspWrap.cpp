#include "InspWrap.h"

namespace tessaroval_addin {

struct InspWrap::State {
  ComPtr<IDispatch> inspector;
  std::int16_t key = 0;
  std::int16_t type = 0;
  bool loaded = false;
};

InspWrap::InspWrap() : state_(std::make_unique<State>()) {}
InspWrap::~InspWrap() = default;
void InspWrap::SetInspector(IDispatch* inspector) { state_->inspector = ComPtr<IDispatch>(inspector); }
void InspWrap::SetKey(std::int16_t key) { state_->key = key; }
std::int16_t InspWrap::Key() const { return state_->key; }
void InspWrap::SetOutlItem(IDispatch*) {}
void InspWrap::SetMailItem(IDispatch*) {}
void InspWrap::SetContactItem(IDispatch*) {}
void InspWrap::SetAppointmentItem(IDispatch*) {}
void InspWrap::SetJournalItem(IDispatch*) {}
void InspWrap::SetTaskItem(IDispatch*) {}
std::int16_t InspWrap::inspType() const { return state_->type; }
IDispatch* InspWrap::m_objInsp() const { return state_->inspector.Get(); }
bool InspWrap::item_loaded() const { return state_->loaded; }
void InspWrap::CreateNewToolbar() {}
void InspWrap::DeleteToolbar() {}
void InspWrap::ResetForOtherItem() {}
void InspWrap::ResetToolbar() {}

}  // namespace tessaroval_addin
