// The add-in's object for one Outlook main window (an explorer): its bar,
// the selection handling and the click handlers of its buttons.
#pragma once

#include <cstdint>
#include <memory>

#include "win32/comptr.h"
#include "win32/dispatch.h"

namespace tessaroval_addin {

class ExplWrap : public std::enable_shared_from_this<ExplWrap> {
 public:
  ExplWrap();
  ~ExplWrap();
  ExplWrap(const ExplWrap&) = delete;
  ExplWrap& operator=(const ExplWrap&) = delete;

  // Binds the explorer and its events (Activate, Close, FolderSwitch, SelectionChange).
  void SetExplorer(IDispatch* explorer);
  IDispatch* Explorer() const;
  void SetKey(std::int16_t key);
  std::int16_t Key() const;

  void CreateNewToolbar();
  void DeleteToolbar();
  void ResetToolbar();
  void ShowAddParties();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tessaroval_addin
