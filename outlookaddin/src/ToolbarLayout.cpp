/*
 * Lets a wrapper drop the controls it holds and finds the add-in's bar and its controls by
 * position. Each reader chains COM property reads, and each step is given whatever the step before
 * it returned. FindAddinBar feeds LayoutControls, LayoutControl indexes its result, and
 * LayoutDialButton indexes the Controls of position 2.
 */
#include "ToolbarLayout.h"

#include "ComCalls.h"
#include "modGlobals.h"
#include "outlook/dispids.h"
#include "outlook/office.h"

namespace tessaroval_addin {

namespace bar = kt::office::bardispid;

void ToolbarControls::ReleaseControls() {
  // qvToolbar is left out of this list, so the bar itself stays held.
  for (ComPtr<IDispatch>* member : {&mainPopup, &selEntryId, &dialPopup, &addButton, &launchButton,
                                    &blankButton, &optionsButton, &flagButton, &iconButton}) {
    member->Reset();
  }
  for (ComPtr<IDispatch>& button : dial) button.Reset();
}

ComPtr<IDispatch> FindAddinBar(IDispatch* window) {
  ComPtr<IDispatch> bars = GetObjectProp(window, kt::outlook::dispid::kCommandBars);
  if (!bars) return nullptr;
  // Item is looked up by the name gAppName, not by an index.
  return GetObjectProp(bars.Get(), bar::kItem, {Variant(modGlobals::gAppName)});
}

ComPtr<IDispatch> LayoutControls(IDispatch* commandBar) {
  if (!commandBar) return nullptr;
  // FindControl gets only its Tag argument; the two before it are left missing.
  ComPtr<IDispatch> popup = CallForObject(commandBar, bar::kFindControl,
                                          {Variant::Missing(), Variant::Missing(), Variant(kPopupTag)});
  // With no popup this is the flat layout, so the bar's own Controls are used.
  return GetObjectProp(popup ? popup.Get() : commandBar, bar::kControls);
}

ComPtr<IDispatch> LayoutControl(IDispatch* window, long position) {
  ComPtr<IDispatch> commandBar = FindAddinBar(window);
  ComPtr<IDispatch> controls = LayoutControls(commandBar.Get());
  return GetObjectProp(controls.Get(), bar::kItem, {Variant(static_cast<int>(position))});
}

ComPtr<IDispatch> LayoutDialButton(IDispatch* window, long number) {
  // The Dial popup is looked up at position 2 in either layout.
  ComPtr<IDispatch> dial = LayoutControl(window, kPosDial);
  ComPtr<IDispatch> controls = GetObjectProp(dial.Get(), bar::kControls);
  return GetObjectProp(controls.Get(), bar::kItem, {Variant(static_cast<int>(number))});
}

}  // namespace tessaroval_addin
