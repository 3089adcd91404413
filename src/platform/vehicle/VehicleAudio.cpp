#include "platform/vehicle/VehicleAudio.h"

#include "platform/engine/Entity.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/model/VehicleModel.h"

namespace vehicle {

void VehicleAudio::onEnable() {
    if (!controller_) controller_ = getComponent<VehicleController>();
}

int VehicleAudio::gear() const { return controller_ ? controller_->gear() : 0; }
float VehicleAudio::engineRpm() const { return controller_ ? controller_->engineRpm() : 0.0f; }
float VehicleAudio::idleRpm() const { return controller_ ? controller_->idleRpm() : 0.0f; }
float VehicleAudio::gearUpRpm() const { return controller_ ? controller_->gearUpRpm() : 0.0f; }

void VehicleAudio::fillEngineSound(std::span<float> samples, int sampleRate) {
    VehicleController* controller = controller_.get();
    VehicleModel* model = controller ? controller->model() : nullptr;
    const float rpm = model ? model->engineRpm() : 0.0f;
    const float load = model ? model->engineLoad() : 0.0f;
    sound_.fill(samples, sampleRate, rpm, load);
    for (float& s : samples) s *= volume;
}

}  // namespace vehicle
