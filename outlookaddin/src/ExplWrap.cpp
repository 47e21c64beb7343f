#include "ExplWrap.h"

namespace tessaroval_addin {

struct ExplWrap::State {
  ComPtr<IDispatch> explorer;
  std::int16_t key = 0;
};

ExplWrap::ExplWrap() : state_(std::make_unique<State>()) {}
ExplWrap::~ExplWrap() = default;
void ExplWrap::SetExplorer(IDispatch* explorer) { state_->explorer = ComPtr<IDispatch>(explorer); }
IDispatch* ExplWrap::Explorer() const { return state_->explorer.Get(); }
void ExplWrap::SetKey(std::int16_t key) { state_->key = key; }
std::int16_t ExplWrap::Key() const { return state_->key; }
void ExplWrap::CreateNewToolbar() {}
void ExplWrap::DeleteToolbar() {}
void ExplWrap::ResetToolbar() {}
void ExplWrap::ShowAddParties() {}

}  // namespace tessaroval_addin
