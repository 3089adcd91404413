/*
 * Keeps lights and environment settings listed in the RenderWorld while their components are
 * enabled, and describes their fields by name. Enabling adds the component and disabling removes
 * it, so the two calls must stay paired for each type.
 */
#include "Light.h"

#include "Engine.h"
#include "RenderComponents.h"
#include "RenderWorld.h"

namespace engine {

void Light::onEnable() {
    if (auto* world = RenderWorld::of(engine())) world->add(*this);
}

// Looks the world up as an engine service, unlike onEnable, and does nothing when there is none.
void Light::onDisable() {
    if (auto* world = engine().service<RenderWorld>()) world->remove(*this);
}

void RenderEnvironment::onEnable() {
    if (auto* world = RenderWorld::of(engine())) world->add(*this);
}

void RenderEnvironment::onDisable() {
    if (auto* world = engine().service<RenderWorld>()) world->remove(*this);
}

void Light::describe(ComponentType<Light>& type) {
    type.field("type", &Light::type)
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("range", &Light::range)
        .enabledProperty();
}

// The fields are members of EnvironmentSettings, though the type being described is
// RenderEnvironment.
void RenderEnvironment::describe(ComponentType<RenderEnvironment>& type) {
    type.field("skyColor", &EnvironmentSettings::skyColor)
        .field("horizonColor", &EnvironmentSettings::horizonColor)
        .field("ambientSky", &EnvironmentSettings::ambientSky)
        .field("ambientGround", &EnvironmentSettings::ambientGround)
        .field("ambientIntensity", &EnvironmentSettings::ambientIntensity)
        .field("fog", &EnvironmentSettings::fog)
        .field("fogStart", &EnvironmentSettings::fogStart)
        .field("fogEnd", &EnvironmentSettings::fogEnd)
        .enabledProperty();
}

}  // namespace engine
