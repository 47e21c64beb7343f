// The add-in's module state as a fresh load of the library leaves it, for
// tests that run the add-in's code in their own process.
#pragma once

#include "AddinConnection.h"
#include "WrapperLists.h"
#include "modGlobals.h"

namespace addin_test {

inline void ResetAddinModule() {
  using namespace modGlobals;
  tessaroval_addin::gBaseClass.reset();
  tessaroval_addin::gcolExplWrap().Clear();
  tessaroval_addin::gcolInspWrap().Clear();
  tessaroval_addin::gExplKey = 0;
  tessaroval_addin::gInspKey = 0;
  tessaroval_addin::gProgId.clear();
  tessaroval_addin::ReleaseOlApp();
  gInstallPath.clear();
  gAppName.clear();
  gAppExecName.clear();
  gEnableDebug = gShowZL = gEnableZL = gEnableDLZL = 0;
  gEnableTBEI = gEnableTBCTI = gEnableTBCLI = gEnableTBJI = gEnableTBTI = gEnableDL = gEnableJLog = 1;
  gPopupMenusSupported = true;
  gUsePopupMenus = gStandardToolbar = 1;
  gTBRowIdx = -1;
  gTBLeft = 0;
  gAfterMove = 1;
  gLastEntryID.clear();
  gMailUnsent = false;
}

}  // namespace addin_test
