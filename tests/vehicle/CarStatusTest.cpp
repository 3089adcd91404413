// The car's status hub: gear and rev texts, the stored body colour, the interior steering wheel
// and the hand-over of the field-of-view tuning to the main camera.

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/engine/Camera.h"
#include "platform/engine/MeshRenderer.h"
#include "platform/engine/Transform.h"
#include "platform/services/Stores.h"
#include "support/EngineFixture.h"
#include "vehicle/CarStatus.h"
#include "vehicle/CurveFOV.h"
#include "vehicle/VehicleTarvekCameraController.h"

// Checks the car's status first as plain functions fed from tables of numbers, then as a component
// on a whole car in a running engine. The fixture opens real stores in a temporary folder,
// provides them to the engine and keeps a reference for reading back what was written. A test may
// build several cars with makeCar; what they share is the stores, which is how a colour set on one
// reaches the next. The camera tests create the main camera before the car, because the car hands
// its values over while it starts.
TEST(CarStatusTexts, GearNumbersBecomeTheirTexts) {
    struct Case {
        int gear;
        const char* text;
    };
    for (const Case c : {Case{-1, "R"}, Case{0, "N"}, Case{1, "1"}, Case{3, "3"}, Case{12, "12"}}) {
        EXPECT_EQ(CarStatus::GearText(c.gear), c.text) << c.gear;
    }
}

// The ratio runs from idle minus 500 up to the maximum. With idle 800 and maximum 5300 that is 300
// to 5300, 5000 wide: 800 gives 500/5000 = 0.1, 5800 gives 1.1 and a stopped engine gives
// -300/5000 = -0.06.
TEST(CarStatusTexts, TheRevRatioStartsFiveHundredBelowIdleAndIsNotClamped) {
    struct Case {
        float rpm, expected;
    };
    for (const Case c : {Case{300, 0.0f}, Case{800, 0.1f}, Case{5300, 1.0f}, Case{5800, 1.1f}, Case{0, -0.06f}}) {
        EXPECT_NEAR(CarStatus::RevsRange(c.rpm, 800, 5300), c.expected, 1e-6f) << c.rpm;
    }
}

TEST(CarStatusTexts, TheFieldOfViewCurveHoldsItsEndValuesOutsideItsKeys) {
    const LinearCurve curve = LinearCurve::line(60.0f, 80.0f);
    const float top = 22.3f;
    struct Case {
        float speed, fov;
    };
    // The curve takes speed as a share of the top speed: half of 22.3 is 0.5 and gives 70, while
    // 40 is about 1.79 and stays at 80, and -5 is below the first key and stays at 60.
    for (const Case c : {Case{0, 60}, Case{top / 2, 70}, Case{top, 80}, Case{40, 80}, Case{-5, 60}}) {
        EXPECT_NEAR(curve.evaluate(c.speed / top), c.fov, 1e-4f) << c.speed;
    }
}

class CarStatusTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Process id and test name keep test runs side by side out of each other's stores. The
        // folder is also cleared before use, since an id can come round again after a run that
        // never reached its TearDown.
        dir_ = std::filesystem::temp_directory_path() /
               ("drivesim-carstatus-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        auto stores = services::Stores::open({dir_, std::nullopt});
        ASSERT_TRUE(stores);
        stores_ = std::shared_ptr<services::Stores>(std::move(*stores));
        engine().provide(stores_);
    }
    void TearDown() override {
        EngineFixture::TearDown();
        // The reference is dropped before the folder is deleted, so the stores are not still held
        // here when their files go.
        stores_.reset();
        std::filesystem::remove_all(dir_);
    }
    /// A car with a painted body, an interior wheel and the named child points; started.
    CarStatus* makeCar(engine::Color defaultColor = {0.2f, 0.4f, 0.6f, 0.5f}) {
        engine::Entity* car = engine().createEntity("Car");
        engine::Entity* body = engine().createEntity("Body", &car->transform());
        auto* renderer = body->addComponent<engine::MeshRenderer>();
        // White differs from the default and stored colours used in the tests, so a car that
        // painted the shared material instead of its own copy would show up.
        renderer->setSharedMaterial(std::make_shared<engine::Material>(engine::Color::white()));
        engine().createEntity("CoM", &car->transform());
        engine::Entity* positions = engine().createEntity("CameraPositions", &car->transform());
        // Created in a different order from the cycling order, so a status that merely copied the
        // child order would fail the test on cameraTransforms.
        for (const char* name : {"DriverSeat", "LeftFrontWheel", "Bonnet", "ThirdPerson"}) {
            engine().createEntity(name, &positions->transform());
        }
        wheel = engine().createEntity("SteeringWheel", &car->transform());
        wheel->transform().setLocalEulerAngles({-70.0f, 5.0f, 0.0f});
        // Fields the template sets are applied before the status is created.
        car->setActive(false);
        auto* status = car->addComponent<CarStatus>();
        status->rendererBody = renderer;
        status->defaultCarColor = defaultColor;
        status->SteeringWheels = {&wheel->transform()};
        car->setActive(true);
        frames(1);
        return status;
    }
    std::filesystem::path dir_;
    std::shared_ptr<services::Stores> stores_;
    engine::Entity* wheel = nullptr;
};

TEST_F(CarStatusTest, ItFindsItsChildPointsAndListsTheCameraPositionsInCyclingOrder) {
    CarStatus* status = makeCar();
    ASSERT_NE(status->CoM.get(), nullptr);
    EXPECT_EQ(status->CoM->entity().name(), "CoM");
    const char* order[] = {"ThirdPerson", "LeftFrontWheel", "Bonnet", "DriverSeat"};
    for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_NE(status->cameraTransforms[i].get(), nullptr) << i;
        EXPECT_EQ(status->cameraTransforms[i]->entity().name(), order[i]);
    }
}

TEST_F(CarStatusTest, WithNothingStoredTheCarStartsInItsDefaultColourWithFullAlpha) {
    CarStatus* status = makeCar({0.2f, 0.4f, 0.6f, 0.5f});
    const engine::Color c = status->GetCarMaterialColor();
    EXPECT_FLOAT_EQ(c.r, 0.2f);
    EXPECT_FLOAT_EQ(c.g, 0.4f);
    EXPECT_FLOAT_EQ(c.b, 0.6f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    EXPECT_FLOAT_EQ(status->currentCarColor.a, 1.0f);
    // The shared material is untouched: the car paints its own instance.
    EXPECT_FLOAT_EQ(status->rendererBody->sharedMaterial()->color().r, 1.0f);
}

TEST_F(CarStatusTest, AStoredColourPaintsTheNextCarButNotTheOneItWasStoredOn) {
    CarStatus* first = makeCar();
    first->SetCarMaterialColor({0.9f, 0.1f, 0.3f, 0.2f});
    // Setting the colour only stores it: this car still shows its default red of 0.2 until
    // LoadCarMaterialColor is called below.
    EXPECT_FLOAT_EQ(first->GetCarMaterialColor().r, 0.2f);
    EXPECT_FLOAT_EQ(stores_->protectedPrefs().getFloat("CarColorR"), 0.9f);
    EXPECT_FLOAT_EQ(stores_->protectedPrefs().getFloat("CarColorB"), 0.3f);
    // Alpha is not stored, so the 0.2 passed in is lost and the next car comes out with alpha 1.
    EXPECT_FALSE(stores_->protectedPrefs().hasKey("CarColorA"));

    CarStatus* second = makeCar();
    const engine::Color c = second->GetCarMaterialColor();
    EXPECT_FLOAT_EQ(c.r, 0.9f);
    EXPECT_FLOAT_EQ(c.g, 0.1f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    first->LoadCarMaterialColor();
    EXPECT_FLOAT_EQ(first->GetCarMaterialColor().r, 0.9f);
    first->PreviewCarMaterialColor({0, 1, 0, 1});
    // The default is taken from the colour the car is showing, here the green preview, and not
    // from the stored one.
    first->OverWriteDefaultColor();
    EXPECT_FLOAT_EQ(first->defaultCarColor.g, 1.0f);
    EXPECT_FLOAT_EQ(stores_->protectedPrefs().getFloat("CarColorG"), 0.1f);  // preview stores nothing
}

TEST_F(CarStatusTest, TheInteriorWheelTurnsWithTheSteeredWheelsKeepingItsTilt) {
    CarStatus* status = makeCar();
    status->TurnSteeringWheel(10.0f, 40.0f);
    // 10 of 40 degrees is a quarter of full lock, so the wheel turns a quarter of 520 degrees,
    // with the sign reversed: -130. The tilt of -70 and 5 must come through unchanged.
    const glm::quat expected = engine::quatFromEuler({-70.0f, 5.0f, -130.0f});
    EXPECT_NEAR(std::abs(glm::dot(wheel->transform().localRotation(), expected)), 1.0f, 1e-5f);
    // The angle is set afresh from the wheel's rest pose. Added on top of the first turn it would
    // be -130 + 520 = 390, which is 30 and not 160.
    status->TurnSteeringWheel(-40.0f, 40.0f);  // full lock: 520°, the same as 160°
    const glm::quat lock = engine::quatFromEuler({-70.0f, 5.0f, 160.0f});
    EXPECT_NEAR(std::abs(glm::dot(wheel->transform().localRotation(), lock)), 1.0f, 1e-5f);
}

TEST_F(CarStatusTest, TheCarHandsItsFieldOfViewTuningAndFollowDistanceToTheMainCamera) {
    engine::Entity* cam = engine().createEntity("Main Camera");
    cam->setTag("MainCamera");
    auto* camera = cam->addComponent<engine::Camera>();
    auto* fov = cam->addComponent<CurveFOV>();
    auto* controller = cam->addComponent<VehicleTarvekCameraController>();
    CarStatus* status = makeCar();
    EXPECT_EQ(fov->carStatus.get(), status);
    EXPECT_FLOAT_EQ(fov->speedMaxFOV, 22.3f);
    EXPECT_FLOAT_EQ(controller->smoothFollow.distance, 4.7f);
    EXPECT_FLOAT_EQ(controller->smoothFollow.height, 1.3f);
    frames(1);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 60.0f);  // standing still
    engine().destroyNow(&status->entity());
    // 45 is not what the standing car gave, so finding it unchanged a frame later shows that
    // nothing wrote to the view once the car was gone.
    camera->fieldOfView = 45.0f;
    frames(1);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 45.0f);  // the car is gone: the view stays
}

// The hand-over is all or nothing: the controller is present and could take the follow distance,
// but without a CurveFOV beside it, it keeps its own default.
TEST_F(CarStatusTest, WithoutACurveOnTheMainCameraTheCameraIsLeftAlone) {
    engine::Entity* cam = engine().createEntity("Main Camera");
    cam->setTag("MainCamera");
    cam->addComponent<engine::Camera>();
    auto* controller = cam->addComponent<VehicleTarvekCameraController>();
    makeCar();
    EXPECT_FLOAT_EQ(controller->smoothFollow.distance, vehicle::SmoothFollowSettings{}.distance);
}
