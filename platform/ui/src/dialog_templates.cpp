// The process's dialog templates, by module and id.
#include <map>
#include <mutex>
#include <utility>

#include "win32/dialog.h"

namespace kt::ui {
namespace {

struct Registry {
  std::mutex mu;  // guards templates
  std::map<std::pair<HINSTANCE, UINT>, DialogTemplate> templates;
};

Registry& Templates() {
  static Registry* registry = new Registry;
  return *registry;
}

}  // namespace

void RegisterDialogTemplates(HINSTANCE module, std::span<const DialogTemplate> templates) {
  Registry& r = Templates();
  std::lock_guard<std::mutex> g(r.mu);
  for (const DialogTemplate& t : templates) r.templates[{module, t.id}] = t;
}

const DialogTemplate* FindDialogTemplate(HINSTANCE module, UINT id) {
  Registry& r = Templates();
  std::lock_guard<std::mutex> g(r.mu);
  // Entries are never removed, only replaced in place, so the address stays
  // valid for the program's life.
  auto it = r.templates.find({module, id});
  if (it == r.templates.end() && module) it = r.templates.find({nullptr, id});
  return it == r.templates.end() ? nullptr : &it->second;
}

int DialogUnitsToPixelsX(int units) { return units * 6 / 4; }
int DialogUnitsToPixelsY(int units) { return units * 13 / 8; }

}  // namespace kt::ui
