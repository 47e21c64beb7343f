// A window's command bars: the set the window owns, clicks by position, the dump.
#include "CommandBars.h"

#include <algorithm>
#include <charconv>
#include <mutex>

#include "CommandBarObjects.h"

namespace kt::outlookhost {

namespace {

// "2.1" as {2, 1}; false unless every part is a number from 1.
bool ParsePath(std::string_view text, std::vector<std::size_t>* positions) {
  // Example "2.1": part "2" pushes 2, "2." is dropped, part "1" pushes 1 and no dot is left,
  // giving {2, 1}; "", "2.", "2..1", "0", "-1" and "3x" all fail, so a true result holds at least
  // one position, each 1 or more.
  positions->clear();
  while (true) {
    std::size_t dot = text.find('.');
    std::string_view part = text.substr(0, dot);
    std::size_t position = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), position);
    if (part.empty() || ec != std::errc() || end != part.data() + part.size() || position == 0) return false;
    positions->push_back(position);
    if (dot == std::string_view::npos) return true;
    text.remove_prefix(dot + 1);
  }
}

// The sets of the host's open windows, for the Click events they share.
std::mutex& OpenSetsLock() {
  static std::mutex lock;
  return lock;
}
std::vector<bars::BarCollection*>& OpenSets() {
  static std::vector<bars::BarCollection*> sets;  // guarded by OpenSetsLock
  return sets;
}

// Every button of every open window tagged `tag`.
std::vector<ComPtr<bars::Control>> ButtonsTagged(const std::string& tag) {
  std::vector<ComPtr<bars::Control>> found;
  // The generic lambda passes itself to recurse into popups; a popup is never collected itself,
  // only buttons at any depth.
  auto collect = [&](const bars::Container& container, auto& self) -> void {
    for (const ComPtr<bars::Control>& control : container.controls()) {
      if (control->popup())
        self(*control, self);
      else if (control->tag() == tag)
        found.push_back(control);
    }
  };
  // The lock covers only the walk; the found buttons are held by counted references, so the caller
  // fires Click after it is released, and a sink that opens or closes a window, which takes the
  // same non-recursive mutex, does not block on it.
  std::lock_guard<std::mutex> guard(OpenSetsLock());
  for (bars::BarCollection* set : OpenSets()) {
    for (const ComPtr<bars::Bar>& bar : set->bars()) collect(*bar, collect);
  }
  return found;
}

void DumpControls(const bars::Container& container, const std::string& indent, std::string* out) {
  std::size_t position = 0;
  for (const ComPtr<bars::Control>& control : container.controls()) {
    *out += indent + std::to_string(++position) + " " + control->Describe() + "\n";
    if (control->popup()) DumpControls(*control, indent + "  ", out);
  }
}

}  // namespace

// Registers the collection so that clicks in any window can reach its tagged buttons; Close undoes
// this.
CommandBarSet::CommandBarSet() : bars_(kt::com::Make<bars::BarCollection>()) {
  std::lock_guard<std::mutex> guard(OpenSetsLock());
  OpenSets().push_back(bars_.Get());
}

CommandBarSet::~CommandBarSet() { Close(); }

CommandBarSet::CommandBarSet(CommandBarSet&& other) noexcept = default;

CommandBarSet& CommandBarSet::operator=(CommandBarSet&& other) noexcept {
  if (this != &other) {
    // The set's own collection is unregistered and killed before it is replaced, so it does not
    // linger in OpenSets.
    Close();
    bars_ = std::move(other.bars_);
  }
  return *this;
}

ComPtr<IDispatch> CommandBarSet::Collection() const { return ComPtr<IDispatch>(bars_.Get()); }

void CommandBarSet::Close() {
  // A moved-from or already closed set has nothing left to do, so a second Close, or the
  // destructor after Close, does nothing.
  if (!bars_ || bars_->dead()) return;
  {
    std::lock_guard<std::mutex> guard(OpenSetsLock());
    // Taken out of the shared list before Kill, so no later click collects buttons of this closing
    // window.
    std::erase(OpenSets(), bars_.Get());
  }
  bars_->Kill();
}

bool CommandBarSet::closed() const { return !bars_ || bars_->dead(); }

bool ClickControl(CommandBarSet& set, std::string_view barName, std::string_view path, std::string* error) {
  auto fail = [error](std::string reason) {
    if (error) *error = std::move(reason);
    return false;
  };
  std::vector<std::size_t> positions;
  if (!ParsePath(path, &positions)) return fail("bad control path \"" + std::string(path) + "\"");
  if (set.closed()) return fail("the window is closed");
  ComPtr<IDispatch> collection = set.Collection();
  // The constructor always makes a BarCollection, which this cast relies on.
  auto* bars = static_cast<bars::BarCollection*>(collection.Get());
  bars::Bar* bar = bars->Named(barName);
  if (!bar) return fail("no bar \"" + std::string(barName) + "\"");
  if (!bar->visible() || !bar->enabled()) return fail("the bar is hidden or disabled");
  const bars::Container* container = bar;
  bars::Control* control = nullptr;
  // Each position goes one container deeper, and positions are at least 1, so positions[i] - 1 is
  // a valid index once within size; for "2.1" control 2 of the bar must be a popup, and control 1
  // of that popup is the target.
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const auto& controls = container->controls();
    if (positions[i] > controls.size()) return fail("no control at position " + std::to_string(positions[i]));
    control = controls[positions[i] - 1].Get();
    if (!control->visible() || !control->enabled())
      return fail("the control at position " + std::to_string(positions[i]) + " is hidden or disabled");
    if (i + 1 < positions.size() && !control->popup())
      return fail("the control at position " + std::to_string(positions[i]) + " is no popup");
    container = control;
  }
  // The path holds at least one position, so `control` is set here.
  if (control->popup()) return fail("a popup opens, it is not clicked");
  // The clicked button's sinks first, then those of every other button
  // sharing its Tag; a button a sink deleted meanwhile is skipped.
  ComPtr<bars::Control> clicked(control);
  std::vector<ComPtr<bars::Control>> targets{clicked};
  // An empty Tag shares its events with no other button.
  if (!clicked->tag().empty()) {
    for (ComPtr<bars::Control>& other : ButtonsTagged(clicked->tag())) {
      if (other.Get() != control) targets.push_back(std::move(other));
    }
  }
  for (const ComPtr<bars::Control>& target : targets) {
    // Checked at firing time, so a button killed by an earlier sink in this loop gets no Click.
    if (!target->dead()) target->FireClick(static_cast<IDispatch*>(control));
  }
  return true;
}

std::string DumpBars(const CommandBarSet& set, std::string_view indent) {
  std::string out;
  ComPtr<IDispatch> collection = set.Collection();
  const auto* bars = static_cast<const bars::BarCollection*>(collection.Get());
  // A moved-from set holds no collection and dumps as empty text.
  if (!bars) return out;
  for (const ComPtr<bars::Bar>& bar : bars->bars()) {
    out += std::string(indent) + bar->Describe() + "\n";
    DumpControls(*bar, std::string(indent) + "  ", &out);
  }
  return out;
}

}  // namespace kt::outlookhost
