/*
 * Gives a vehicle a synthesised engine sound driven by its model's rpm and load. The sound is
 * started only while the component is enabled and voiced, and onFrame passes the current state to
 * the generator, which fills the audio buffers. The remaining methods forward gear and rpm
 * readings from the controller.
 */
#include "platform/vehicle/VehicleAudio.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Entity.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/model/EngineSound.h"
#include "platform/vehicle/model/VehicleModel.h"

namespace vehicle {

namespace {

/// The engine sound on the audio thread; the parameters are rpm and load (0…1).
class EngineSoundGenerator final : public engine::AudioGenerator {
public:
    void generate(std::span<float> out, int sampleRate, const engine::GeneratorParams& params) override {
        // The indices must match the order in which onFrame passes its values to setParams: rpm
        // first, then load.
        sound_.fill(out, sampleRate, params[0], params[1]);
    }

private:
    EngineSound sound_;
};

}  // namespace

void VehicleAudio::onEnable() {
    // The controller is looked up only while the reference is empty, so a failed lookup is tried
    // again at the next enable.
    if (!controller_) controller_ = getComponent<VehicleController>();
    if (voiced_) startSound();
}

void VehicleAudio::startSound() {
    soundSettings_.volume = 0.0f;  // until the first frame has the engine's state
    soundSettings_.spatialBlend = spatialBlend;
    soundSettings_.minDistance = minDistance;
    soundSettings_.maxDistance = maxDistance;
    // Each start makes a new generator, so the synthesiser's state doesn't carry over from an
    // earlier run.
    sound_.start(engine().audio(), std::make_shared<EngineSoundGenerator>(), this);
}

void VehicleAudio::setVoiced(bool voiced) {
    // Returning on an unchanged value keeps a repeated call from starting the sound a second time.
    if (voiced == voiced_) return;
    voiced_ = voiced;
    if (!voiced) {
        sound_.stop();
    } else if (isActiveAndEnabled()) {
        // While disabled, only the flag changes, and onEnable starts the sound later.
        startSound();
    }
}

void VehicleAudio::onFrame() {
    VehicleController* controller = controller_.get();
    VehicleModel* model = controller ? controller->model() : nullptr;
    // Without a controller or model the volume drops to 0 but the sound isn't stopped, so it can
    // return as soon as a model exists.
    soundSettings_.volume = model ? volume : 0.0f;
    soundSettings_.spatialBlend = spatialBlend;
    soundSettings_.minDistance = minDistance;
    soundSettings_.maxDistance = maxDistance;
    sound_.setParams({model ? model->engineRpm() : 0.0f, model ? model->engineLoad() : 0.0f, 0.0f, 0.0f});
}

// voiced_ keeps its value, so enabling the component again restarts a voiced sound.
void VehicleAudio::onDisable() { sound_.stop(); }

// These readings fall back to 0 without a controller, so a caller dividing by an rpm limit must
// check for that.
int VehicleAudio::gear() const { return controller_ ? controller_->gear() : 0; }
float VehicleAudio::engineRpm() const { return controller_ ? controller_->engineRpm() : 0.0f; }
float VehicleAudio::idleRpm() const { return controller_ ? controller_->idleRpm() : 0.0f; }
float VehicleAudio::gearUpRpm() const { return controller_ ? controller_->gearUpRpm() : 0.0f; }

void VehicleAudio::describe(engine::ComponentType<VehicleAudio>& type) {
    type.field("volume", &VehicleAudio::volume)
        .field("spatialBlend", &VehicleAudio::spatialBlend)
        .field("minDistance", &VehicleAudio::minDistance)
        .field("maxDistance", &VehicleAudio::maxDistance);
}

}  // namespace vehicle
