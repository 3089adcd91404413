// The drive manager and the HUD on the real HUD and car templates: car wiring and the stored
// driving aids, the toggles, camera cycling, units and control types, pause and resume, the
// per-frame refresh and the messages when a manager is missing.

#include "drive/GUI_DriveButtons.h"
#include "drive/VehicleTarvekInput.h"
#include "drive/HudFixture.h"
#include "platform/engine/Transform.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Label.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Toggle.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/VehicleDamageComponent.h"
#include "platform/services/ShellBridge.h"
#include "vehicle/CarCameraPosition.h"
#include "vehicle/CarStatus.h"

namespace {
// A null reference counts as hidden, so a missing widget fails a check instead of crashing the
// test. The whole parent chain is asked, so a widget that is itself switched on but sits under a
// hidden panel is hidden too.
bool shown(const engine::Ref<ui::Widget>& w) { return w && w->entity().activeInHierarchy(); }
}  // namespace

// Adds the managers but neither HUD nor car. Each test calls addHud and then addCar itself,
// because much of what is checked depends on that order: what the HUD reads from the settings when
// it appears, and what it does only once a car arrives.
class HudTest : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        addManagers();
    }
};

// Two aids are stored as off and TC is left alone, so the same run covers both a stored value and
// the default of on. The values are followed along the whole path: settings, then toggles, then
// the controller of the new car.
TEST_F(HudTest, TheCarGetsTheStoredAidsAndItsPartsAreWiredIntoTheHud) {
    // Stored before addHud, since the toggles are expected to show the stored values as soon as
    // the HUD exists.
    settings->SetAbs(false);
    settings->SetEsp(false);
    addHud();
    EXPECT_FALSE(hud->tgABS->value());
    EXPECT_TRUE(hud->tgTC->value());
    EXPECT_FALSE(hud->tgESP->value());
    // The HUD alone is not ready; the flag turns true only after addCar below.
    EXPECT_FALSE(hud->isCarReady);

    engine::Entity* car = addCar();
    ASSERT_NE(car, nullptr);
    auto* controller = car->getComponent<vehicle::VehicleController>();
    EXPECT_FALSE(controller->ABS);
    EXPECT_TRUE(controller->TC);
    EXPECT_FALSE(controller->ESP);
    EXPECT_TRUE(hud->isCarReady);
    // The references are compared by address, so the HUD must hold the components of this very car
    // and not equal ones from elsewhere.
    EXPECT_EQ(hud->currentCar.get(), &car->transform());
    EXPECT_EQ(hud->cameraController.get(), cameraController);
    EXPECT_EQ(hud->currentCarInputController.get(), car->getComponent<VehicleTarvekInput>());
    EXPECT_EQ(hud->currentVehicleDamage.get(), car->getComponent<vehicle::VehicleDamageComponent>());
    EXPECT_EQ(hud->carStatus.get(), car->getComponent<CarStatus>());
    EXPECT_EQ(drive->GetWheelAngleScaledToOne(), 0.0f);
}

TEST_F(HudTest, EachFrameTheHudShowsGearSpeedAndRevsOfTheWiredCar) {
    addHud();
    // A marker that the test puts in itself. If it is still there after two frames, nothing has
    // written to the label.
    hud->lbGear->setText("?");
    frames(2);
    EXPECT_EQ(hud->lbGear->text(), "?");  // no car: no refresh
    engine::Entity* car = addCar();
    frames(30);
    auto* status = car->getComponent<CarStatus>();
    // The labels are compared with what CarStatus reports at this moment rather than with fixed
    // numbers, so retuning the car does not break the test.
    EXPECT_EQ(hud->lbGear->text(), status->GetGear());
    EXPECT_EQ(hud->lbSpeed->text(), status->GetSpeed());
    EXPECT_FLOAT_EQ(hud->spRevs->fillAmount(), status->GetRevs01Range());
}

TEST_F(HudTest, AnAidSwitchedOffInGameIsStoredAndAppliedToTheNextCar) {
    addHud();
    tap("ABS");  // before a car: nothing happens, nothing is stored
    EXPECT_TRUE(settings->GetAbs());

    engine::Entity* first = addCar();
    // Sets the toggle on explicitly, so the tap that follows is a change from on to off whatever
    // state the tap without a car left it in.
    hud->tgABS->setValue(true);
    tap("ABS");
    EXPECT_FALSE(hud->tgABS->value());
    EXPECT_FALSE(first->getComponent<vehicle::VehicleController>()->ABS);
    EXPECT_FALSE(settings->GetAbs());
    tap("TC");
    EXPECT_FALSE(settings->GetTc());
    // ESP is never touched and acts as the control: storing ABS and TC must not change it, and the
    // second car must still get it switched on.
    EXPECT_TRUE(settings->GetEsp());

    // The first car goes before the second is added, so the values found on the second one can
    // only have come through the settings.
    engine().destroyNow(first);
    engine::Entity* second = addCar();
    EXPECT_FALSE(second->getComponent<vehicle::VehicleController>()->ABS);
    EXPECT_FALSE(second->getComponent<vehicle::VehicleController>()->TC);
    EXPECT_TRUE(second->getComponent<vehicle::VehicleController>()->ESP);
}

// The car has four camera positions, with third person at index 0. The first press therefore goes
// to index 1, the left front wheel; the presses then give 2, 3, 0 and 1 again, which is why the
// list of five names ends with the one it starts with.
TEST_F(HudTest, TheCameraButtonCyclesFromTheLeftFrontWheelAndSeatsTheDriverInTheCar) {
    addHud();
    engine::Entity* car = addCar();
    // Taken before the first press, as the value that each camera position must leave unchanged.
    const std::uint32_t everything = camera->cullingMask;
    const std::string expected[] = {"LeftFrontWheel", "Bonnet", "DriverSeat", "ThirdPerson", "LeftFrontWheel"};
    for (const std::string& name : expected) {
        tap("HUD/pnHUD/Buttons/Camera");
        // Stops the test here if no position was chosen, as the next line goes through the
        // pointer.
        ASSERT_NE(hud->carStatus->currentCameraPosition.get(), nullptr);
        EXPECT_EQ(hud->carStatus->currentCameraPosition->entity().name(), name);
        if (name == "DriverSeat") {
            // The body stays drawn: its faces turn away from the driver, who sees the bonnet
            // through the windscreen and the interior around.
            EXPECT_EQ(camera->cullingMask, everything);
            // In the driver's seat the camera controller is off and the camera hangs from the
            // joint with no offset, so it moves with the joint alone. In the other positions the
            // camera is a child of the car and the controller is on; a controller left off after
            // the seat would fail at the ThirdPerson step.
            EXPECT_FALSE(cameraController->enabled());
            EXPECT_EQ(camera->transform().parent(), car->transform().find("CameraPositions/DriverSeat/DriverSeatJoint"));
            EXPECT_EQ(camera->transform().localPosition(), glm::vec3(0.0f));
        } else {
            EXPECT_EQ(camera->cullingMask, everything) << name;
            EXPECT_TRUE(cameraController->enabled());
            EXPECT_EQ(camera->transform().parent(), &car->transform());
        }
    }
    // The loop ends on the wheel camera, right after third person, so this also shows that the
    // mode changes back from following to fixed.
    EXPECT_EQ(cameraController->mode, VehicleTarvekCameraController::Mode::Fixed);
    EXPECT_TRUE(log().contains("Next camera pressed!"));
    EXPECT_TRUE(log().contains("EIEIEIEI!!! CAMBIANDO DE CAMARA!"));
}

TEST_F(HudTest, ThirdPersonFollowsTheCentreOfMassAtTheCarsDistanceAndHeight) {
    addHud();
    engine::Entity* car = addCar();
    // Both values are in place as soon as the car is added, before the camera button is pressed.
    EXPECT_FLOAT_EQ(cameraController->smoothFollow.distance, 4.7f);
    EXPECT_FLOAT_EQ(cameraController->smoothFollow.height, 1.3f);
    hud->currentCameraIndex = 3;  // the next press wraps to entry 0, third person
    tap("HUD/pnHUD/Buttons/Camera");
    EXPECT_EQ(hud->currentCameraIndex, 0);
    EXPECT_EQ(cameraController->mode, VehicleTarvekCameraController::Mode::SmoothFollow);
    // The follow target is the car's CoM child, not the car's own transform.
    EXPECT_EQ(cameraController->target.get(), car->transform().find("CoM"));
}

// Covers the two moments at which the HUD takes over these settings: when it is created and on
// Resume. Each case changes both the unit and the control type from the one before, so a Resume
// that did nothing would fail.
TEST_F(HudTest, UnitLabelsAndControlGroupsFollowTheStoredSettings) {
    struct Case {
        Manager_PlayerSettings::Units units;
        Manager_PlayerSettings::TypeControl control;
        const char* unitText;
        bool steer, arrows;
    };
    using U = Manager_PlayerSettings::Units;
    using T = Manager_PlayerSettings::TypeControl;
    settings->SetUnits(U::MPH);
    settings->SetTypeControl(T::ARROWS);
    addHud();
    EXPECT_EQ(hud->lbSpeedUnit->text(), "MPH");
    EXPECT_TRUE(shown(hud->arrows));
    EXPECT_FALSE(shown(hud->steer));
    // The pause menu changes them; Resume shows the change.
    for (const Case c : {Case{U::KMH, T::STEER, "KMH", true, false}, Case{U::MPH, T::ACCEL, "MPH", false, false},
                         Case{U::KMH, T::ARROWS, "KMH", false, true}}) {
        settings->SetUnits(c.units);
        settings->SetTypeControl(c.control);
        // Resume works here without a Pause before it; it is called only to make the HUD read the
        // settings again.
        drive->Resume();
        EXPECT_EQ(hud->lbSpeedUnit->text(), c.unitText);
        EXPECT_EQ(hud->lbOdometerUnit->text(), c.unitText);
        // For ACCEL both groups must be hidden, as tilting the device needs no widget. The name of
        // the control type is printed on failure to tell which case broke.
        EXPECT_EQ(shown(hud->steer), c.steer) << engine::enumName(c.control);
        EXPECT_EQ(shown(hud->arrows), c.arrows) << engine::enumName(c.control);
    }
}

TEST_F(HudTest, PauseHidesTheHudStopsTheGameThenAsksForTheTwoAds) {
    // The raw pointer is kept only to read the recorded calls. The bridge owns the shell from the
    // next line on, so the test must not delete it.
    auto* shell = new services::RecordingShell();
    services::ShellBridge::install(engine(), std::make_shared<services::ShellBridge>(std::unique_ptr<services::NativeShell>(shell)));
    addHud();
    // Setting up the HUD may already have reached the shell, so calls are counted from here and
    // only those made by the pause button are checked.
    const std::size_t before = shell->calls.size();
    tap("HUD/pnHUD/Buttons/Pause");
    EXPECT_FALSE(shown(hud->pnHUD));
    EXPECT_EQ(engine().time().timeScale, 0.0);
    EXPECT_TRUE(engine().audio().paused());
    EXPECT_TRUE(gameMenu->gameIsPaused);
    // The interstitial's test variant, then the pause slot.
    ASSERT_EQ(shell->calls.size(), before + 2);
    // The order matters as well as the content: the two calls are checked by their position after
    // the earlier ones.
    EXPECT_EQ(shell->calls[before], (services::ShellCall{"TestADInterstitial", ""}));
    EXPECT_EQ(shell->calls[before + 1], (services::ShellCall{"ADShowNative", "103"}));
    drive->Resume();
    EXPECT_TRUE(shown(hud->pnHUD));
}

TEST_F(HudTest, PedalsArrowsRepairAndResetReachTheCar) {
    addHud();
    tap("HUD/pnHUD/Buttons/Repair");  // no car yet: nothing to act on
    engine::Entity* car = addCar();
    auto* input = car->getComponent<VehicleTarvekInput>();
    ui::Widget* gas = widget("HUD/pnHUD/Pedals/Gas");
    // A press and a release are queued separately with a frame after each, because the pedal is a
    // held state that a complete tap would already have ended. Both events carry pointer id 3,
    // which makes them the same finger.
    engine().input().queuePointerDown(3, gas->screenCenter());
    frames(1);
    EXPECT_TRUE(input->isGas);
    engine().input().queuePointerUp(3, gas->screenCenter());
    frames(1);
    EXPECT_FALSE(input->isGas);

    // The click goes straight to the button and the flag is read with no frame in between, so it
    // is seen as the handler left it.
    ui::EventSystem::sendClick(&widget("HUD/pnHUD/Buttons/Repair")->entity());
    EXPECT_TRUE(car->getComponent<vehicle::VehicleDamageComponent>()->repair);
    const float y = car->transform().position().y;
    tap("HUD/pnHUD/Buttons/Reset");
    // The height is compared with the one just before the tap. The tolerance allows for a little
    // movement of the car while the tap is handled.
    EXPECT_NEAR(car->transform().position().y, y + 3.0f, 0.2f);
    EXPECT_TRUE(log().contains("Reset car pressed"));
}

TEST_F(HudTest, AnEndedAdPutsHeldButtonsBackToNormal) {
    addHud();
    addCar();
    ui::Widget* brake = widget("HUD/pnHUD/Pedals/Brake");
    engine().input().queuePointerDown(4, brake->screenCenter());
    frames(1);
    auto* button = brake->getComponent<ui::Button>();
    EXPECT_EQ(button->state(), ui::SelectionState::Pressed);
    // The finger is still down and no frame runs before the next check, so it is the event itself
    // that puts the button back to normal, not a release.
    ads->OnAdEnded.raise();
    EXPECT_EQ(button->state(), ui::SelectionState::Normal);
    EXPECT_TRUE(log().contains("Anuncio terminado! Quitando hover..."));
}

TEST_F(HudTest, AFingerSlidingBetweenArrowsReleasesOneAndPressesTheOther) {
    addHud();
    engine::Entity* car = addCar();
    auto* input = car->getComponent<VehicleTarvekInput>();
    // Without a stored control type the arrows must be visible, otherwise the pointer below would
    // have nothing to hit.
    ASSERT_TRUE(shown(hud->arrows));
    const glm::vec2 left = widget("HUD/pnHUD/Arrows/Left")->screenCenter();
    const glm::vec2 right = widget("HUD/pnHUD/Arrows/Right")->screenCenter();
    engine().input().queuePointerDown(5, left);
    frames(1);
    EXPECT_TRUE(input->isLeft);
    // The same pointer id moves without lifting. One frame must deliver both the release of the
    // left arrow and the press of the right one, or the car would steer both ways.
    engine().input().queuePointerMove(5, right);
    frames(1);
    EXPECT_FALSE(input->isLeft);
    EXPECT_TRUE(input->isRight);
    EXPECT_EQ(widget("HUD/pnHUD/Arrows/Right")->getComponent<ui::Button>()->state(), ui::SelectionState::Pressed);
    // Off the buttons onto empty screen: the right arrow stays pressed until the finger lifts.
    const glm::vec2 empty{right.x + 400.0f, right.y + 300.0f};
    // Makes sure that the chosen point really hits no widget; over another button the finger would
    // slide on to that one instead.
    ASSERT_EQ(ui::EventSystem::current(engine())->raycast(empty), nullptr);
    engine().input().queuePointerMove(5, empty);
    frames(1);
    EXPECT_TRUE(input->isRight);
    // The finger lifts over empty screen, yet the arrow it last pressed must still get its
    // release, or the car would go on steering.
    engine().input().queuePointerUp(5, empty);
    frames(1);
    EXPECT_FALSE(input->isRight);
    EXPECT_FALSE(input->isLeft);
}

// Starts from the plain fixture without adding managers, so each test can choose which one to
// leave out.
class HudWithoutManagersTest : public HudFixture {};

TEST_F(HudWithoutManagersTest, TheHudAndItsButtonsWarnWithoutTheDriveManager) {
    addManagers(/*withDrive=*/false);
    addHud();
    EXPECT_TRUE(log().contains("Modulo Drive no encontrado"));
    tap("HUD/pnHUD/Buttons/Pause");  // unconnected: does nothing
    EXPECT_FALSE(gameMenu->gameIsPaused);
}

TEST_F(HudWithoutManagersTest, UnitsAndControlsStayAsTheyAreWithoutTheSettingsManager) {
    // The drive manager is present here, so only the lack of settings can keep the HUD from
    // choosing units and controls.
    addManagers(/*withDrive=*/true, /*withSettings=*/false);
    addHud();
    EXPECT_TRUE(log().contains("Modulo Player Settings no encontrado"));
    EXPECT_EQ(hud->lbSpeedUnit->text(), "KMH");  // the template's text
    // With the settings present one control group at most is visible. Both showing means that
    // nothing was hidden and the template is as it was loaded.
    EXPECT_TRUE(shown(hud->steer));
    EXPECT_TRUE(shown(hud->arrows));
}
