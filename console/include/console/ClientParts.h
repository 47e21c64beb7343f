// The parts of the client that the program hands its main window: the
// conference panel and the child dialogs, as far as they are built.
#pragma once

#include "client/MainWindowParts.h"

namespace kt::console {

kt::client::MainWindowParts MakeMainWindowParts();

// Registers every resource of the program (templates, menus, icons).
void RegisterClientResources();

}  // namespace kt::console
