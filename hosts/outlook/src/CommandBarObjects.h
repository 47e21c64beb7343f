// The objects behind a window's command bars (see CommandBars.h): the
// CommandBars collection holds its bars, a bar and a popup hold their
// controls, each by a counted reference; a child knows its parent by a plain
// pointer, valid while the child lives. Deleting a bar or a control, or
// closing the window, kills it and everything under it: a killed object
// answers E_FAIL to every call and has let go of its event sinks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "com/connection_point.h"
#include "com/dispatch_object.h"
#include "outlook/office.h"
#include "win32/comptr.h"

namespace kt::outlookhost::bars {

class Control;

// A dispatch object that refuses every call once killed.
template <class... Interfaces>
class Killable : public kt::com::DispatchObject<Interfaces...> {
 public:
  HRESULT Invoke(DISPID dispid, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr) override {
    if (dead_) return E_FAIL;
    return kt::com::DispatchObject<Interfaces...>::Invoke(dispid, riid, lcid, flags, params, result,
                                                          excepInfo, argErr);
  }
  bool dead() const { return dead_; }

 protected:
  bool dead_ = false;
};

// What holds controls: a bar or a popup.
class Container {
 public:
  virtual ~Container() = default;
  virtual bool Gone() const = 0;
  // The object itself, so that a Controls collection keeps it alive.
  virtual IDispatch* Self() = 0;
  const std::vector<ComPtr<Control>>& controls() const { return controls_; }
  // Inserts a new control at `before` (1-based; past the end appends).
  Control* AddControl(long type, long id, std::string parameter, std::size_t before, bool temporary);
  // Takes a control out (it is killed by the caller).
  void RemoveControl(Control* control);
  // The first control, depth first, that `match` accepts; with `recursive` also inside popups.
  template <class Match>
  Control* FindControl(const Match& match, bool recursive) const;

 protected:
  void KillControls();
  std::vector<ComPtr<Control>> controls_;
};

// A Controls collection: made on each call, it keeps its container alive.
ComPtr<IDispatch> NewControlsCollection(Container* container);

// A face pasted onto a button: the bitmap's size and a copy of its pixels.
struct Face {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  // FNV-1a over the size and the pixels, for the dump.
  std::uint32_t Hash() const;
};

class Control : public Killable<IDispatch, IConnectionPointContainer>, public Container {
 public:
  Control(Container* parent, long type, long id, std::string parameter, bool temporary);

  HRESULT EnumConnectionPoints(IEnumConnectionPoints** e) override;
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** cp) override;
  bool Gone() const override { return dead_; }
  IDispatch* Self() override { return this; }

  // Kills this control and everything in it.
  void Kill();
  // Fires Click(Ctrl, CancelDefault) on the button's sinks.
  void FireClick(IDispatch* ctrl);

  long type() const { return type_; }
  bool popup() const;
  long id() const { return id_; }
  const std::string& tag() const { return tag_; }
  bool visible() const { return visible_; }
  bool enabled() const { return enabled_; }
  // One line of the dump (without indent and position).
  std::string Describe() const;

 private:
  void AddButtonMembers();
  void AddTextProperty(const char* name, DISPID dispid, std::string Control::*field);
  void AddBoolProperty(const char* name, DISPID dispid, bool Control::*field);

  Container* parent_;
  kt::com::ConnectionPoint click_{*this, kt::office::DIID_CommandBarButtonEvents};
  const long type_;
  const long id_;
  const bool temporary_;
  std::string caption_, tag_, parameter_, description_, helpFile_, onAction_, tooltip_;
  bool beginGroup_ = false;
  bool enabled_ = true;
  bool visible_ = true;
  long style_ = 0;  // msoButtonAutomatic
  bool hasFace_ = false;
  Face face_;
};

class BarCollection;

class Bar : public Killable<IDispatch>, public Container {
 public:
  Bar(BarCollection* owner, std::string name, long position, bool menuBar, bool temporary, bool builtin,
      long row);

  bool Gone() const override { return dead_; }
  IDispatch* Self() override { return this; }
  void Kill();

  const std::string& name() const { return name_; }
  bool visible() const { return visible_; }
  bool enabled() const { return enabled_; }
  long row() const { return row_; }
  // The bar's line of the dump (without indent).
  std::string Describe() const;

 private:
  BarCollection* owner_;
  const std::string name_;
  long position_;
  const bool menuBar_;
  const bool temporary_;
  const bool builtin_;
  long row_;
  long left_ = 0;
  long protection_ = 0;
  bool enabled_ = true;
  bool visible_;
};

class BarCollection : public Killable<IDispatch> {
 public:
  BarCollection();

  const std::vector<ComPtr<Bar>>& bars() const { return bars_; }
  // The bar of that name, compared without regard to case; null for none.
  Bar* Named(std::string_view name) const;
  // The row after the last one any other bar takes.
  long NextRow(const Bar* except) const;
  void RemoveBar(Bar* bar);
  // The window closed.
  void Kill();

 private:
  Bar* AddBar(std::string name, long position, bool menuBar, bool temporary, bool builtin);

  std::vector<ComPtr<Bar>> bars_;
  int custom_names_ = 0;
};

template <class Match>
Control* Container::FindControl(const Match& match, bool recursive) const {
  for (const ComPtr<Control>& control : controls_) {
    if (match(*control)) return control.Get();
    if (recursive && control->popup()) {
      if (Control* inner = control->FindControl(match, true)) return inner;
    }
  }
  return nullptr;
}

}  // namespace kt::outlookhost::bars
