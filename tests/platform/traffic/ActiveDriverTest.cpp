// Handing a car between its drivers: the player's input component (the test template's
// StubbornInput), the route driver of drive-to, and back. The switch is the controller's active
// driver: nothing is re-enabled, so the running model (its gear, its wheels) carries on.

#include <gtest/gtest.h>

#include "TrafficTestSupport.h"
#include "platform/traffic/RouteDriver.h"
#include "platform/vehicle/model/VehicleModel.h"

namespace {

using traffic_test::StubbornInput;
using vehicle::Driver;

class ActiveDriverTest : public traffic_test::TrafficWorld {
protected:
    void SetUp() override {
        TrafficWorld::SetUp();
        addGround();
        addRoads("Road", traffic_test::roads(R"({"nodes": [{"id": "W", "position": [-300, 0, 0]}, {"id": "E", "position": [300, 0, 0]}],
                                                 "segments": [{"from": "W", "to": "E"}]})"));
        auto made = engine().instantiate({"templates/PlayerCar.json"}, {-200.0f, 0.1f, -1.75f}, engine::quatFromEuler({0, 90, 0}));
        ASSERT_TRUE(made) << made.error();
        car_ = *made;
        controller_ = car_->getComponent<vehicle::VehicleController>();
        ASSERT_NE(controller_, nullptr);
    }
    void step() { engine().frame(0.02); }
    const vehicle::VehicleControl& applied() const { return controller_->model()->control(); }

    engine::Entity* car_ = nullptr;
    vehicle::VehicleController* controller_ = nullptr;
};

TEST_F(ActiveDriverTest, PlayerToDriveToAndBackTakesEffectAtTheNextStepWithTheModelRunningOn) {
    // Up to speed first, driven from outside, so that a restarted model would show (neutral gear).
    controller_->setActiveDriver(Driver::Replay);
    ASSERT_TRUE(controller_->write(Driver::Replay, {.throttle = 1.0f}));
    seconds(4);
    ASSERT_NE(controller_->model(), nullptr);
    ASSERT_GE(controller_->gear(), 2);

    // The player: its input steps before the controller, so its value is applied in the next step.
    controller_->setActiveDriver(Driver::Player);
    step();
    EXPECT_EQ(applied(), StubbornInput::kControl);
    EXPECT_GE(controller_->gear(), 2);

    // drive-to: the route driver takes the car when enabled. From the next step the player's writes
    // are dropped and the route's kept; the route steps after the controller (it was added later),
    // so its value reaches the model one step after it was written.
    auto* route = car_->addComponent<traffic::RouteDriver>();
    route->setDestination({250.0f, 0.0f, -1.75f});
    EXPECT_EQ(controller_->activeDriver(), Driver::Autopilot);
    step();
    const vehicle::VehicleControl routed = controller_->control();
    EXPECT_NE(routed, StubbornInput::kControl);
    EXPECT_GT(routed.steer, -0.5f);  // along the road, not the player's full left
    EXPECT_LT(routed.brake, 0.5f);
    step();
    EXPECT_EQ(applied(), routed);
    EXPECT_TRUE(controller_->enabled());
    EXPECT_GE(controller_->gear(), 2);
    seconds(1);
    EXPECT_NE(applied(), StubbornInput::kControl);

    // Done: the route driver goes, the car is left braking and back with the player, whose value
    // is applied in the next step.
    engine().destroyNow(route);
    EXPECT_EQ(controller_->activeDriver(), Driver::Player);
    EXPECT_EQ(controller_->control(), (vehicle::VehicleControl{.brake = 1.0f}));
    step();
    EXPECT_EQ(applied(), StubbornInput::kControl);
    EXPECT_GE(controller_->gear(), 2);
}

TEST_F(ActiveDriverTest, ARouteDriverLeavingACarSomeoneElseTookDoesNotTakeItBack) {
    auto* route = car_->addComponent<traffic::RouteDriver>();
    route->setDestination({250.0f, 0.0f, -1.75f});
    seconds(1);
    controller_->setActiveDriver(Driver::Replay);
    ASSERT_TRUE(controller_->write(Driver::Replay, {.throttle = 0.5f}));
    engine().destroyNow(route);
    EXPECT_EQ(controller_->activeDriver(), Driver::Replay);
    EXPECT_EQ(controller_->control(), (vehicle::VehicleControl{.throttle = 0.5f}));
}

}  // namespace
