// The add-in's connection to Outlook: the connection class Outlook creates
// ("Tessaroval.Application", IDTExtensibility2) and the object it works
// through (OutAddIn), which hooks Outlook's Explorers and Inspectors and
// keeps the monitor program's start and the named mutex.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "win32/comptr.h"
#include "win32/dispatch.h"

namespace tessaroval_addin {

class OutAddIn;

// The ProgID Outlook passed to OnConnection ("Tessaroval.Application").
extern std::string gProgId;
// Held by the connection class; created when first used, released at disconnection.
extern std::shared_ptr<OutAddIn> gBaseClass;

// Outlook's Application, made on first use (inside Outlook: the running one)
// and kept while the library stays loaded; null when it cannot be had.
IDispatch* olApp();
// Lets go of it (the library's unload, and tests between cases).
void ReleaseOlApp();
// olApp's Version; false when it cannot be read.
bool OutlookVersion(std::string* version);

class OutAddIn : public std::enable_shared_from_this<OutAddIn> {
 public:
  OutAddIn();
  ~OutAddIn();
  OutAddIn(const OutAddIn&) = delete;
  OutAddIn& operator=(const OutAddIn&) = delete;

  void InitHandler(IDispatch* application);
  void UnInitHandler();
  void oExplorers_NewExplorer(IDispatch* explorer);
  void oInspectors_NewInspector(IDispatch* inspector);

  // The handle of the named mutex "TessarovalOutlAddin"; 0 when none was made.
  std::intptr_t MutexHandle() const { return mlngHMutex; }

 private:
  struct Hooks;                   // oExplorers and oInspectors with their event sinks
  std::unique_ptr<Hooks> hooks_;  // null while nothing is hooked
  std::intptr_t mlngHMutex = 0;
};

}  // namespace tessaroval_addin
