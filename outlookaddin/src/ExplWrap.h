// The add-in's object for one Outlook main window (an explorer): its bar,
// the selection handling and the click handlers of its buttons.
#pragma once

#include <cstdint>
#include <memory>

#include "win32/comptr.h"
#include "win32/dispatch.h"

namespace tessaroval_addin {

struct ToolbarControls;

class ExplWrap : public std::enable_shared_from_this<ExplWrap> {
 public:
  ExplWrap();
  ~ExplWrap();
  ExplWrap(const ExplWrap&) = delete;
  ExplWrap& operator=(const ExplWrap&) = delete;

  // Binds the explorer and its events (Activate, Close, FolderSwitch,
  // SelectionChange); the wrapper must be held by a shared_ptr by then.
  void SetExplorer(IDispatch* explorer);
  IDispatch* Explorer() const;
  void SetKey(std::int16_t key);
  std::int16_t Key() const;

  void CreateNewToolbar();
  void DeleteToolbar();
  void ResetToolbar();
  void ShowAddParties();

  // The explorer's events (also run directly by tests).
  void m_objExpl_Activate();
  void m_objExpl_FolderSwitch();
  void m_objExpl_SelectionChange();
  void m_objExpl_Close();
  // The options button's click (Ctrl is the clicked button).
  void optionsButton_Click(IDispatch* ctrl);

  // The bar's controls as this wrapper keeps them (null members where none).
  const ToolbarControls& Controls() const;

 private:
  struct State;
  std::unique_ptr<State> state_;

  void ConnectButtons();
};

}  // namespace tessaroval_addin
