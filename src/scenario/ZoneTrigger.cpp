/*
 * Turns contact with a trigger volume into requests to the scenario loader: load a zone or
 * sub-zone, unload one, or show the wait panel if a load is still running. The mode and the
 * sub-zone flag set in the scene file choose the request; without a loader, none is made.
 */
#include "scenario/ZoneTrigger.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "scenario/Manager_ScenarioLoader.h"

namespace {
constexpr const char* kLayer = "ZoneTrigger";
}

// Moves the entity to the trigger layer if it is on another one; when the project has no layer of
// that name, the entity stays where it is.
void ZoneTrigger::onCreate() {
    const auto layer = engine().project().layerIndex(kLayer);
    if (layer && entity().layer() != *layer) {
        entity().setLayer(*layer);
        engine::logWarning("Este ZoneTrigger no estaba en la capa correcta. Arreglado", this);
    }
}

void ZoneTrigger::onTriggerEnter(engine::Component&) {
    Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance();
    switch (triggerMode) {
        case ZoneTriggerMode::Load:
            if (!loader) return;
            if (isSubzone) {
                loader->LoadSubzone(sceneIndex);
            } else {
                loader->LoadZone(sceneIndex);
            }
            return;
        case ZoneTriggerMode::Unload:
            // Whole zones unload on entering the volume; a sub-zone does nothing here and waits
            // for onTriggerExit.
            if (loader && !isSubzone) loader->UnloadZone(sceneIndex);
            return;
        case ZoneTriggerMode::LoadingWait:
            if (loader) loader->CheckIfIsNecessaryEnablePanelWait();
            return;
        default:
            engine::logError("Este ZoneTrigger no esta configurado ni para carga ni para descarga.¿Se te olvido configurarlo?",
                             this);
            return;
    }
}

// Handles just the pair left out on entry, Unload with isSubzone set, so one pass through a volume
// requests a single unload.
void ZoneTrigger::onTriggerExit(engine::Component&) {
    if (triggerMode != ZoneTriggerMode::Unload || !isSubzone) return;
    if (Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance()) loader->UnloadSubzone(sceneIndex);
}

void ZoneTrigger::describe(engine::ComponentType<ZoneTrigger>& type) {
    type.field("scene", &ZoneTrigger::scene)
        .field("sceneIndex", &ZoneTrigger::sceneIndex)
        .field("isSubzone", &ZoneTrigger::isSubzone)
        .field("triggerMode", &ZoneTrigger::triggerMode);
}
