#include <atomic>

#include "ui/headless_interaction.h"
#include "ui/interaction.h"

namespace kt::ui {
namespace {

std::atomic<InteractionProvider*> g_provider{nullptr};

}  // namespace

InteractionProvider* SetInteractionProvider(InteractionProvider* provider) {
  return g_provider.exchange(provider, std::memory_order_acq_rel);
}

InteractionProvider& GetInteractionProvider() {
  // Without a provider: no script, so every box is reported and cancelled.
  static HeadlessInteraction* fallback = new HeadlessInteraction;
  InteractionProvider* installed = g_provider.load(std::memory_order_acquire);
  return installed ? *installed : *fallback;
}

}  // namespace kt::ui
