#include "CommandBars.h"

#include "com/dispatch_object.h"

namespace kt::outlookhost {

namespace bars {
class BarCollection : public kt::com::DispatchObject<IDispatch> {};
}  // namespace bars

CommandBarSet::CommandBarSet() : bars_(kt::com::Make<bars::BarCollection>()) {}
CommandBarSet::~CommandBarSet() { Close(); }
ComPtr<IDispatch> CommandBarSet::Collection() const { return ComPtr<IDispatch>(bars_.Get()); }
void CommandBarSet::Close() {}
bool CommandBarSet::closed() const { return false; }

bool ClickControl(CommandBarSet&, std::string_view, std::string_view, std::string* error) {
  if (error) *error = "not built yet";
  return false;
}

std::string DumpBars(const CommandBarSet&, std::string_view) { return {}; }

}  // namespace kt::outlookhost
