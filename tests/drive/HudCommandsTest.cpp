// The headless HUD commands and the report's hud and settings sections, on the real templates.

#include "drive/CarSteeringWheel.h"
#include "drive/HudFixture.h"
#include "drive/VehicleTarvekInput.h"
#include "headless/HudCommands.h"
#include "headless/Report.h"
#include "headless/Script.h"
#include "platform/vehicle/VehicleController.h"

// Runs short command scripts against the real HUD and checks their effect on the car's input, the
// stored settings and the report. SetUp adds the managers, then the HUD commands and report
// sections; each test adds the HUD, and a car where it needs one, before its first script. Parse
// errors and failed steps come back from run as the same kind of text, and an empty result means
// that no step failed.
class HudCommandsTest : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        addManagers();
        commands = ScriptCommands::standard();
        // Must come before any script is parsed, because parsing looks its commands up in this
        // set.
        registerHudCommands(commands);
        report = std::make_unique<Report>(engine());
        addHudReport(*report, engine());
    }
    void TearDown() override {
        // The report was built on the engine, so it goes before the base tear-down.
        report.reset();
        HudFixture::TearDown();
    }
    /// Runs a script to its end, a frame between steps that wait; returns the failure or "".
    std::string run(const std::string& text) {
        auto script = Script::parse(text, "test.txt", commands);
        if (!script) return script.error().message;
        ScriptContext ctx{engine(), *report, log()};
        // The limit stops a step that keeps waiting from hanging the test.
        for (int i = 0; i < 200 && !script->finished(); ++i) {
            auto outcome = script->advance(ctx);
            if (outcome.status == ScriptStep::Status::Failed) return outcome.message;
            frames(1);
        }
        return "";
    }
    nlohmann::json hudReport() { return report->build()["hud"]; }

    ScriptCommands commands;
    std::unique_ptr<Report> report;
};

TEST_F(HudCommandsTest, FeaturePressesTapsAndTheReportFollowTheHud) {
    addHud();
    engine::Entity* car = addCar();
    auto* input = car->getComponent<VehicleTarvekInput>();
    ASSERT_EQ(run("press GAS\n"), "");
    EXPECT_TRUE(input->isGas);
    // The press outlived the script that made it; this second script lets go.
    ASSERT_EQ(run("release GAS\ntap ABS\ntap HUD/pnHUD/Buttons/Camera\n"), "");
    EXPECT_FALSE(input->isGas);
    const nlohmann::json shownHud = hudReport();
    // The aids start switched on, so one tap turns ABS off, while the untouched TC stays on.
    EXPECT_EQ(shownHud["abs"], false);
    EXPECT_EQ(shownHud["tc"], true);
    EXPECT_EQ(shownHud["camera"], "LeftFrontWheel");
    EXPECT_EQ(shownHud["controls"], "arrows");
    EXPECT_EQ(shownHud["visible"], true);
    EXPECT_EQ(shownHud["speedUnit"], "KMH");
    EXPECT_TRUE(shownHud["revs"].is_number());
    const nlohmann::json stored = report->build()["settings"];
    EXPECT_EQ(stored["ABS"], false);
    EXPECT_EQ(stored["Units"], "KMH");
    EXPECT_EQ(stored["ControlType"], "ARROWS");
}

TEST_F(HudCommandsTest, DraggingTheWheelAndTiltingReachTheControls) {
    // Set before the HUD is created, so that it starts with the wheel as its control.
    settings->SetTypeControl(Manager_PlayerSettings::TypeControl::STEER);
    addHud();
    addCar();
    // From the wheel's centre straight right: the first move leaves the dead zone at 90°.
    ASSERT_EQ(run("drag HUD/pnHUD/Steer/SteeringWheel 100 0\n"), "");
    EXPECT_EQ(hudReport()["controls"], "steer");
    // A drag includes the release at its end, so the wheel is no longer held.
    EXPECT_FALSE(hud->carSteeringWheel->isPressed);
    ASSERT_EQ(run("tilt 0.5 -1 0\n"), "");
    EXPECT_FLOAT_EQ(engine().input().acceleration().x, 0.5f);
}

TEST_F(HudCommandsTest, BadLinesAndUnknownTargetsAreRefusedWithAReason) {
    addHud();
    EXPECT_NE(run("drag GAS 1\n").find("expected drag TARGET DX DY"), std::string::npos);
    EXPECT_NE(run("tilt a b c\n").find("three numbers"), std::string::npos);
    EXPECT_NE(run("tap Nowhere\n").find("no shown UI element or HUD button is named \"Nowhere\""), std::string::npos);
    // GAS is a real button, but no press came before, so there is nothing to release.
    EXPECT_NE(run("release GAS\n").find("nothing pressed \"GAS\""), std::string::npos);
}
