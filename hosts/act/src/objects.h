// The host's automation objects other than lists (list_object.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "act_host/host.h"
#include "com/dispatch_object.h"

namespace kt::act_host {

// Message fields of the host's own (a message is not a contact).
inline constexpr long kMessageSubjectField = 1;
inline constexpr long kMessageBodyField = 2;
inline constexpr long kMessageFilesField = 3;  // the attached files, one a line

class ViewObject : public kt::com::DispatchObject<IDispatch> {
 public:
  ViewObject(std::shared_ptr<Host> host, int type);

 private:
  void AddContactMembers();
  void AddGroupMembers();
  void AddTaskMembers();
  void AddEmailMembers();

  std::shared_ptr<Host> host_;
  int type_;
};

class MessageObject : public kt::com::DispatchObject<IDispatch> {
 public:
  MessageObject(std::shared_ptr<Host> host, std::string id);

 private:
  std::shared_ptr<Host> host_;
  std::string id_;
};

}  // namespace kt::act_host
