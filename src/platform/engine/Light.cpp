#include "Light.h"

#include "Engine.h"
#include "RenderWorld.h"

namespace engine {

void Light::onEnable() {
    if (auto* world = RenderWorld::of(engine())) world->add(*this);
}

void Light::onDisable() {
    if (auto* world = engine().service<RenderWorld>()) world->remove(*this);
}

void RenderEnvironment::onEnable() {
    if (auto* world = RenderWorld::of(engine())) world->add(*this);
}

void RenderEnvironment::onDisable() {
    if (auto* world = engine().service<RenderWorld>()) world->remove(*this);
}

}  // namespace engine
