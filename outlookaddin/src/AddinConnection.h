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
#include "win32/guid.h"

namespace tessaroval_addin {

class OutAddIn;

// The add-in's registered classes and their default interfaces.
inline constexpr CLSID CLSID_Application = kt::com::Guid("{97D9BAE8-13B1-4732-9B5E-ED8BB59B0C4B}");
inline constexpr IID IID__Application = kt::com::Guid("{8A6D7B91-38D9-4C99-B48E-D42DF649DDC1}");
inline constexpr CLSID CLSID_OutAddIn = kt::com::Guid("{221CB6B0-EE95-49C9-BE95-F0A19FA78C2E}");
inline constexpr IID IID__OutAddIn = kt::com::Guid("{B8885578-639F-482A-91BB-BB3519A61ACD}");
inline constexpr GUID LIBID_Tessaroval = kt::com::Guid("{BA9A7EA2-0944-4856-B300-4198E807CD5C}");

// New objects of the two classes, asked for `riid` (the class factories'
// creators). The connection class answers IDTExtensibility2 and _Application;
// the add-in object answers _OutAddIn, which has no members of its own.
HRESULT CreateApplicationObject(REFIID riid, void** ppv);
HRESULT CreateOutAddInObject(REFIID riid, void** ppv);
// Objects of the library still alive (DllCanUnloadNow).
long LiveObjects();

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
  // Connects NewExplorer and NewInspector.
  void Hook(IDispatch* application, IDispatch* explorers);
  // Outlook runs without a window: the monitor program gets the process and thread.
  void StartMonitor(long explorerCount);

  struct Hooks;                   // oExplorers and oInspectors with their event sinks
  std::unique_ptr<Hooks> hooks_;  // null while nothing is hooked
  std::intptr_t mlngHMutex = 0;
};

}  // namespace tessaroval_addin
