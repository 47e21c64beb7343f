// What start-up needs of the main window: the primary copy constructs it with
// the start-up request, makes it the application's main window, takes the
// instance lock on its checker and runs it as a modal dialog; the window
// publishes itself (CInstanceChecker::PublishMainWindow) while it initialises.
#pragma once

#include <functional>
#include <memory>

#include "afx/wnd.h"
#include "client/InstanceChecker.h"
#include "client/PendingRequest.h"

namespace kt::client {

class MainWindowHost {
 public:
  virtual ~MainWindowHost() = default;
  // The window object the application knows as its main window.
  virtual CWnd* Window() = 0;
  virtual CInstanceChecker& InstanceChecker() = 0;
  // Runs the window until it closes; its end code.
  virtual INT_PTR DoModal() = 0;
};

using MainWindowFactory = std::function<std::unique_ptr<MainWindowHost>(const PendingRequest& request)>;

}  // namespace kt::client
