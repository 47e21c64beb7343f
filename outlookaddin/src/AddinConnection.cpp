#include "AddinConnection.h"

namespace tessaroval_addin {

std::string gProgId;
std::shared_ptr<OutAddIn> gBaseClass;

struct OutAddIn::Hooks {};

IDispatch* olApp() { return nullptr; }
void ReleaseOlApp() {}

OutAddIn::OutAddIn() = default;
OutAddIn::~OutAddIn() = default;
void OutAddIn::InitHandler(IDispatch*) {}
void OutAddIn::UnInitHandler() {}
void OutAddIn::oExplorers_NewExplorer(IDispatch*) {}
void OutAddIn::oInspectors_NewInspector(IDispatch*) {}

}  // namespace tessaroval_addin
