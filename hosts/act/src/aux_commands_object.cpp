// "ACTOLE.AUXCMDS": the user's auxiliary commands, menu entries that start a
// program. Programs add, test and remove them by name; the host keeps them in
// its store and notes every call in Host::aux_calls.
//
// Arguments are checked strictly: a text must come as a text and a number as
// a whole number, so that a confused caller gets DISP_E_TYPEMISMATCH rather
// than a command built from a converted value. The count is checked by the
// dispatch table (DISP_E_BADPARAMCOUNT).
#include "act/dispids.h"
#include "act_host/host.h"
#include "com/dispatch_object.h"
#include "results.h"

namespace kt::act_host {

using kt::com::DispArgs;
namespace dispid = kt::act::dispid;

namespace {

VARTYPE KindOf(const DispArgs& args, UINT i) { return static_cast<VARTYPE>(args.Raw(i)->vt & ~VT_BYREF); }

HRESULT TextArg(const DispArgs& args, UINT i, std::string* out) {
  if (args.Missing(i)) return DISP_E_PARAMNOTOPTIONAL;
  if (KindOf(args, i) != VT_BSTR) return DISP_E_TYPEMISMATCH;
  return args.GetAnsi(i, out);
}

HRESULT WholeNumberArg(const DispArgs& args, UINT i, LONG* out) {
  if (args.Missing(i)) return DISP_E_PARAMNOTOPTIONAL;
  const VARTYPE kind = KindOf(args, i);
  if (kind != VT_I2 && kind != VT_I4 && kind != VT_UI1) return DISP_E_TYPEMISMATCH;
  return args.GetLong(i, out);
}

class AuxCommandsObject : public kt::com::DispatchObject<IDispatch> {
 public:
  explicit AuxCommandsObject(std::shared_ptr<Host> host) : host_(std::move(host)) {
    Members().Method("Add", dispid::kAuxAdd, 8, 8, [this](const DispArgs& args, VARIANT* result) {
      AuxCommand command;
      std::string* texts[] = {&command.name,         &command.command_line, &command.folder,
                              &command.menu_text,    &command.title,        &command.program,
                              &command.program_again};
      for (UINT i = 0; i < 7; ++i) {
        if (HRESULT hr = TextArg(args, i, texts[i]); FAILED(hr)) return hr;
      }
      LONG flags = 0;
      if (HRESULT hr = WholeNumberArg(args, 7, &flags); FAILED(hr)) return hr;
      command.flags = static_cast<int>(flags);
      host_->aux_calls.push_back({dispid::kAuxAdd, 0, command.name});
      // A command needs a name; a name already held keeps its command.
      if (command.name.empty()) return LongResult(result, 0);
      switch (host_->store().AddCommand(command)) {
        case Store::AddResult::kAdded:
          return LongResult(result, 1);
        case Store::AddResult::kHeld:
          return LongResult(result, 0);
        case Store::AddResult::kFailed:
          break;
      }
      return E_FAIL;
    });
    Members().Method("Remove", dispid::kAuxRemove, 1, 1, [this](const DispArgs& args, VARIANT* result) {
      std::string name;
      if (HRESULT hr = TextArg(args, 0, &name); FAILED(hr)) return hr;
      host_->aux_calls.push_back({dispid::kAuxRemove, 0, name});
      bool removed = false;
      if (!host_->store().RemoveCommand(name, &removed)) return E_FAIL;
      return LongResult(result, removed ? 1 : 0);
    });
    Members().Method("Exists", dispid::kAuxExists, 1, 1, [this](const DispArgs& args, VARIANT* result) {
      std::string name;
      if (HRESULT hr = TextArg(args, 0, &name); FAILED(hr)) return hr;
      host_->aux_calls.push_back({dispid::kAuxExists, 0, name});
      return LongResult(result, host_->store().Command(name) ? 1 : 0);
    });
    // Calls a program makes around an addition (7) and before a removal (8):
    // taken and noted, with nothing else to do here.
    for (const DISPID member : {dispid::kAuxAdded, dispid::kAuxBeforeRemove}) {
      Members().Method(member == dispid::kAuxAdded ? "Added" : "BeforeRemove", member, 2, 2,
                       [this, member](const DispArgs& args, VARIANT* result) {
                         LONG n = 0;
                         std::string name;
                         if (HRESULT hr = WholeNumberArg(args, 0, &n); FAILED(hr)) return hr;
                         if (HRESULT hr = TextArg(args, 1, &name); FAILED(hr)) return hr;
                         host_->aux_calls.push_back({member, static_cast<long>(n), name});
                         return LongResult(result, 1);
                       });
    }
  }

 private:
  std::shared_ptr<Host> host_;
};

}  // namespace

HRESULT CreateAuxCommands(std::shared_ptr<Host> host, REFIID riid, void** ppv) {
  return kt::com::Make<AuxCommandsObject>(std::move(host))->QueryInterface(riid, ppv);
}

}  // namespace kt::act_host
