/*
 * Finds an engine's single UI registry: `of` creates and provides a missing one, while `find`
 * returns null and leaves the engine unchanged.
 */
#include "platform/ui/UiRegistry.h"

#include <memory>

#include "platform/engine/Engine.h"

namespace ui {

UiRegistry& UiRegistry::of(engine::Engine& engine) {
    if (UiRegistry* existing = engine.service<UiRegistry>()) return *existing;
    auto created = std::make_shared<UiRegistry>();
    engine.provide(created);
    return *created;
}

UiRegistry* UiRegistry::find(const engine::Engine& engine) { return engine.service<UiRegistry>(); }

}  // namespace ui
