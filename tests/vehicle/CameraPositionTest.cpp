// Camera positions: the culling-mask override of named layers only, its undo, and the driver
// seat's parenting to the joint with the camera's world rotation kept.

#include <gtest/gtest.h>

#include "platform/engine/Camera.h"
#include "platform/engine/Transform.h"
#include "support/EngineFixture.h"
#include "vehicle/CarCameraPosition.h"
#include "vehicle/Manager_CarLoader.h"

// Builds a small scene by hand, with a camera and its controller on one entity, a car registered
// with the car loader, and two camera positions under that car, of which only the seat has a
// joint. Each test moves the camera with SetCameraInThisPosition and then reads the result from
// the camera, the controller and the position itself. The frame at the end of SetUp runs after all
// fields are filled in, so the components' first frame sees a finished scene.
class CameraPositionTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        engine::Entity* cam = engine().createEntity("Main Camera");
        camera = cam->addComponent<engine::Camera>();
        controller = cam->addComponent<VehicleTarvekCameraController>();
        engine::Entity* managers = engine().createEntity("Managers");
        loader = managers->addComponent<Manager_CarLoader>();
        car = engine().createEntity("PlayerCar");
        loader->instantiatedPlayerCar = car;
        seat = engine().createEntity("DriverSeat", &car->transform())->addComponent<CarCameraPosition>();
        joint = engine().createEntity("Joint", &seat->transform());
        joint->transform().setLocalPosition({0, 1, 0});
        seat->position = CarCameraPosition::Positions::DriverSeat;
        seat->cameraMode = VehicleTarvekCameraController::Mode::Fixed;
        seat->jointTransform = &joint->transform();
        bonnet = engine().createEntity("Bonnet", &car->transform())->addComponent<CarCameraPosition>();
        bonnet->position = CarCameraPosition::Positions::Bonnet;
        bonnet->cameraMode = VehicleTarvekCameraController::Mode::Fixed;
        frames(1);
    }
    engine::Camera* camera = nullptr;
    VehicleTarvekCameraController* controller = nullptr;
    Manager_CarLoader* loader = nullptr;
    engine::Entity* car = nullptr;
    engine::Entity* joint = nullptr;
    CarCameraPosition* seat = nullptr;
    CarCameraPosition* bonnet = nullptr;
};

TEST_F(CameraPositionTest, TheOverrideForcesOnlyNamedLayersOfTheOverriderAndUndoRestores) {
    // The test project names layers 0, 2, 5, 8 and 10.
    seat->overrideCullingMask = true;
    // Traced through: layer 0 is not in the overrider and keeps its bit, 3 is listed but has no
    // name and keeps its bit, 5 is switched on and 8 off. The mask goes from layers 0, 3, 8 to 0,
    // 3, 5.
    seat->cullingMaskOverrider.bits = (1u << 8) | (1u << 5) | (1u << 3);  // 3 has no name
    seat->cullingMaskOverrideSettings.bits = (1u << 5);                  // 5 on, 8 and 3 off
    camera->cullingMask = (1u << 0) | (1u << 3) | (1u << 8);
    seat->SetCameraInThisPosition(*camera);
    EXPECT_EQ(camera->cullingMask, (1u << 0) | (1u << 3) | (1u << 5));
    // The mask from before the override is kept on the position that applied it, so the undo has
    // to go through that same position.
    EXPECT_EQ(seat->originalCameraCullingMask, static_cast<std::int32_t>((1u << 0) | (1u << 3) | (1u << 8)));
    seat->UndoCameraSettings(*camera);
    EXPECT_EQ(camera->cullingMask, (1u << 0) | (1u << 3) | (1u << 8));
    bonnet->UndoCameraSettings(*camera);  // no override: nothing changes
    EXPECT_EQ(camera->cullingMask, (1u << 0) | (1u << 3) | (1u << 8));
    EXPECT_TRUE(log().contains("EIEIEIEI!!! CAMBIANDO DE CAMARA!"));
}

TEST_F(CameraPositionTest, TheDriverSeatKeepsTheCamerasWorldRotationOnTheJoint) {
    bonnet->SetCameraInThisPosition(*camera);
    EXPECT_EQ(camera->transform().parent(), &car->transform());
    EXPECT_EQ(controller->targetFixedPosition.get(), &bonnet->transform());
    // The camera gets a pose that matches neither the car nor the joint, so a kept rotation and a
    // reset local position can be told apart.
    camera->transform().setEulerAngles({10.0f, 30.0f, 0.0f});
    camera->transform().setPosition({5, 5, 5});
    const glm::quat rotation = camera->transform().rotation();
    seat->SetCameraInThisPosition(*camera);
    EXPECT_EQ(camera->transform().parent(), &joint->transform());
    EXPECT_EQ(camera->transform().localPosition(), glm::vec3(0.0f));
    // A quaternion and its negative are the same rotation, hence the absolute value; a dot product
    // of 1 means no turn between them.
    EXPECT_NEAR(std::abs(glm::dot(camera->transform().rotation(), rotation)), 1.0f, 1e-5f);
    EXPECT_FALSE(controller->enabled());
    EXPECT_EQ(controller->mode, VehicleTarvekCameraController::Mode::Fixed);

    auto* third = engine().createEntity("ThirdPerson", &car->transform())->addComponent<CarCameraPosition>();
    third->cameraMode = VehicleTarvekCameraController::Mode::SmoothFollow;
    third->smoothTarget = &car->transform();
    third->SetCameraInThisPosition(*camera);
    // The seat left the controller disabled, so this holds only because the third-person position
    // switches it on again.
    EXPECT_TRUE(controller->enabled());
    EXPECT_EQ(camera->transform().parent(), &car->transform());
    EXPECT_EQ(controller->target.get(), &car->transform());
    EXPECT_EQ(controller->mode, VehicleTarvekCameraController::Mode::SmoothFollow);
}
