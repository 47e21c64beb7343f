#include "WrapperLists.h"

#include "ExplWrap.h"
#include "InspWrap.h"

namespace tessaroval_addin {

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

HRESULT AddExpl(IDispatch*) { return E_NOTIMPL; }
HRESULT KillExpl(std::int16_t, ExplWrap*) { return E_NOTIMPL; }
void AddInsp(IDispatch*) {}
void KillInsp(std::int16_t, InspWrap*) {}

}  // namespace tessaroval_addin
