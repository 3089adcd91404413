// Player settings: defaults, stored forms, round trips across a restart, the language switch.

#include <filesystem>

#include <gtest/gtest.h>

#include "core/Converter.h"
#include "core/Data_PlayerSettings.h"
#include "core/Manager_PlayerSettings.h"
#include "platform/services/Stores.h"
#include "platform/ui/Localization.h"
#include "support/EngineFixture.h"

using Settings = Manager_PlayerSettings;

// Drives the settings manager over real stores in a temporary directory, writing through its
// setters or straight into the store and reading the result back from the other side. SetUp
// prepares an empty directory and boots once; boot opens the stores, loads the localisation and
// only then creates the manager. A restart puts a new engine on the same directory, so whatever is
// still set afterwards came from disk. The raw pointers refer to objects held by the running
// engine, and each boot replaces them.
class PlayerSettingsTest : public EngineFixture {
protected:
    void SetUp() override {
        // The process id and the test name make the path unique, so test processes running side by
        // side do not read each other's settings.
        dataDir_ = std::filesystem::temp_directory_path() /
                   ("drivesim-settings-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so a run that was cut short may have left this directory
        // behind; its old values would break the test of the defaults.
        std::filesystem::remove_all(dataDir_);
        EngineFixture::SetUp();
        // Last, because boot needs the engine made by the base set-up and the emptied directory.
        boot();
    }
    void TearDown() override {
        // The engine shares ownership of the stores working in this directory, so it is torn down
        // before the files are deleted.
        EngineFixture::TearDown();
        std::filesystem::remove_all(dataDir_);
    }

    /// Opens the stores and the localisation on the current engine and creates the managers.
    void boot() {
        auto stores = services::Stores::open({dataDir_, std::nullopt});
        // A fatal assertion needs a void function and leaves only boot; when SetUp made the call,
        // gtest then skips the test body.
        ASSERT_TRUE(stores) << stores.error().message;
        // Taken before the next statement moves the owner away; the stores object itself stays at
        // the same address.
        stores_ = stores->get();
        engine().provide(std::shared_ptr<services::Stores>(std::move(*stores)));
        auto localization = std::make_shared<ui::Localization>();
        constexpr std::string_view languages[] = {"English", "Spanish", "Portuguese"};
        EXPECT_TRUE(localization->load(std::filesystem::path(DRIVESIM_TEST_CONTENT_DIR) / "localisation", languages).empty());
        localization_ = localization.get();
        engine().provide(localization);
        engine::Entity* managers = engine().createEntity("Managers");
        managers->addComponent<Data_PlayerSettings>();
        // Created last: the manager applies the stored language as it is created, which needs both
        // the stores and the localisation.
        settings_ = managers->addComponent<Manager_PlayerSettings>();
    }
    /// A new engine run on the same data directory, as a restart of the game.
    void restart() {
        restartEngine();
        boot();
    }
    // Goes through the current stores on each call; do not keep the reference across a restart.
    services::KeyValueStore& store() { return stores_->protectedPrefs(); }

    std::filesystem::path dataDir_;
    services::Stores* stores_ = nullptr;
    ui::Localization* localization_ = nullptr;
    Manager_PlayerSettings* settings_ = nullptr;
};

TEST_F(PlayerSettingsTest, AFreshInstallReadsTheDefaults) {
    EXPECT_EQ(settings_->GetTypeControl(), Settings::TypeControl::ARROWS);
    EXPECT_EQ(settings_->GetUnits(), Settings::Units::KMH);
    EXPECT_TRUE(settings_->GetAbs());
    EXPECT_TRUE(settings_->GetTc());
    EXPECT_TRUE(settings_->GetEsp());
    EXPECT_EQ(settings_->GetLanguage(), Settings::Language::English);
    EXPECT_FLOAT_EQ(settings_->GetSoundVolume(), 1.0f);
    EXPECT_EQ(settings_->GetRateUsCounter(), 0);
    EXPECT_FALSE(settings_->GetRateUs());
    EXPECT_TRUE(store().keys().empty());  // reading writes nothing
    EXPECT_EQ(Manager_PlayerSettings::instance(), settings_);
}

TEST_F(PlayerSettingsTest, EverySettingSurvivesARestart) {
    // Each value set here differs from its default, so a setting lost in the restart reads as the
    // default and fails.
    settings_->SetTypeControl(Settings::TypeControl::ACCEL);
    settings_->SetUnits(Settings::Units::MPH);
    settings_->SetAbs(false);
    settings_->SetTc(false);
    settings_->SetEsp(false);
    settings_->SetLanguage(Settings::Language::Spanish);
    settings_->SetSoundVolume(0.25f);
    settings_->SetRateUsCounter(7);
    settings_->SetRateUs(true);
    frames(1);  // the end of the frame hands the change to the writer
    restart();
    EXPECT_EQ(settings_->GetTypeControl(), Settings::TypeControl::ACCEL);
    EXPECT_EQ(settings_->GetUnits(), Settings::Units::MPH);
    EXPECT_FALSE(settings_->GetAbs());
    EXPECT_FALSE(settings_->GetTc());
    EXPECT_FALSE(settings_->GetEsp());
    EXPECT_EQ(settings_->GetLanguage(), Settings::Language::Spanish);
    EXPECT_FLOAT_EQ(settings_->GetSoundVolume(), 0.25f);
    EXPECT_EQ(settings_->GetRateUsCounter(), 7);
    EXPECT_TRUE(settings_->GetRateUs());
}

TEST_F(PlayerSettingsTest, EnumerationsAreStoredByName) {
    settings_->SetUnits(Settings::Units::MPH);
    settings_->SetTypeControl(Settings::TypeControl::STEER);
    // No frame has run since the setter: the store shows a change at once, and only the hand-over
    // to the writer waits for the end of a frame.
    EXPECT_EQ(store().getText("Units"), "MPH");
    EXPECT_EQ(store().getText("ControlType"), "STEER");
    EXPECT_EQ(settings_->GetUnits(), Settings::Units::MPH);
    // The fallback -1 is no language, so getting it back proves that the key is still absent.
    EXPECT_EQ(store().getInt("language", -1), -1);
    settings_->SetLanguage(Settings::Language::Portuguese);
    // Unlike the units and the control type, the language is stored as a number. Giving the
    // enumerators other values would change the meaning of settings already on disk.
    EXPECT_EQ(store().getInt("language", -1), 2);
}

TEST_F(PlayerSettingsTest, StoredTextsThatAreNotNamesReadAsNumbersOrTheDefault) {
    struct Case {
        const char* stored;
        Settings::TypeControl expected;
    };
    // An exact name is tried as well as a number: "1" gives STEER, and " 2 " gives ACCEL because
    // blanks around a number are ignored. "accel" is neither, since case counts, and falls back to
    // ARROWS.
    const Case cases[] = {{"ACCEL", Settings::TypeControl::ACCEL}, {"1", Settings::TypeControl::STEER},
                          {" 2 ", Settings::TypeControl::ACCEL}, {"accel", Settings::TypeControl::ARROWS},
                          {"wheel", Settings::TypeControl::ARROWS}, {"", Settings::TypeControl::ARROWS}};
    for (const auto& c : cases) {
        // Written past the manager, so the getter must notice a changed store by itself.
        store().setText("ControlType", c.stored);
        EXPECT_EQ(settings_->GetTypeControl(), c.expected) << '"' << c.stored << '"';
    }
    // Read every physics step: one warning per stored text, not per read.
    store().setText("ControlType", "wheel");
    // Clearing the log does not clear the manager's memory of reported texts: "wheel" was read in
    // the loop above, so ten more reads add nothing.
    log().clear();
    for (int i = 0; i < 10; ++i) settings_->GetTypeControl();
    EXPECT_EQ(log().count("The stored ControlType \"wheel\""), 0u);  // already warned above
    store().setText("Units", "furlongs");
    for (int i = 0; i < 10; ++i) EXPECT_EQ(settings_->GetUnits(), Settings::Units::KMH);
    EXPECT_EQ(log().count("The stored Units \"furlongs\" is not a known value; using KMH", engine::LogLevel::Warning), 1u);
}

TEST_F(PlayerSettingsTest, StoredNumbersOutsideTheirEnumerationReadAsTheDefaultWithAWarning) {
    // The HUD lays out controls only for the enumeration's values: any other number is unknown.
    for (const char* stored : {"2147483647", "-1", "7", "3"}) {
        // ACCEL is 2, so "3" is the first number past the end; -1 and the largest 32-bit int test
        // the range check far from that edge.
        store().setText("ControlType", stored);
        log().clear();
        EXPECT_EQ(settings_->GetTypeControl(), Settings::TypeControl::ARROWS) << stored;
        EXPECT_EQ(log().count(std::string("The stored ControlType \"") + stored + "\" is not a known value; using ARROWS",
                              engine::LogLevel::Warning),
                  1u);
        store().setText("Units", stored);
        EXPECT_EQ(settings_->GetUnits(), Settings::Units::KMH) << stored;
        // The same text has just been reported for ControlType, so the once-only rule must count
        // per key as well as per text.
        EXPECT_EQ(log().count(std::string("The stored Units \"") + stored + "\" is not a known value; using KMH"), 1u);
    }
    store().setText("Units", "0");
    // Zero means MPH while the default is KMH, so a reader that turned unreadable text into 0
    // would pick the wrong unit.
    EXPECT_EQ(settings_->GetUnits(), Settings::Units::MPH);
    for (int stored : {2147483647, -1, 7, 3}) {
        store().setInt("language", stored);
        log().clear();
        EXPECT_EQ(settings_->GetLanguage(), Settings::Language::English) << stored;
        EXPECT_EQ(log().count("The stored language \"" + std::to_string(stored) + "\" is not a known value; using English"), 1u);
    }
    store().setInt("language", 1);
    EXPECT_EQ(settings_->GetLanguage(), Settings::Language::Spanish);
}

TEST_F(PlayerSettingsTest, TheLanguageSwitchesAtOnceAndIsAppliedAtTheNextStart) {
    EXPECT_EQ(localization_->current(), "English");
    settings_->SetLanguage(Settings::Language::Portuguese);
    EXPECT_EQ(localization_->current(), "Portuguese");
    // Looks up a text as well, since the current name alone would not show that the Portuguese
    // texts are in use.
    EXPECT_EQ(localization_->get("hello"), "Olá");
    frames(1);
    restart();
    // Applied when the manager was created, before any frame ran.
    EXPECT_EQ(engine().frameCount(), 0);
    EXPECT_EQ(localization_->current(), "Portuguese");
}

TEST_F(PlayerSettingsTest, TheScreenIsKeptAwakeOnceTheManagerExists) {
    // Creating the manager in SetUp is enough; no setter and no frame comes in between.
    EXPECT_EQ(engine().application().screenSleepTimeout(), engine::Application::kNeverSleep);
}

TEST_F(PlayerSettingsTest, WithoutAManagerTheAccessorIsAbsentAndSilent) {
    // Restarts without boot, so no manager exists. The fixture's pointers still refer to the ended
    // run and must not be used in this test.
    restartEngine();
    log().clear();
    EXPECT_EQ(Manager_PlayerSettings::instance(), nullptr);
    EXPECT_TRUE(log().entries().empty());
}

TEST_F(PlayerSettingsTest, TheConverterFollowsTheChosenUnit) {
    // 10 m/s times 3.6 is 36 km/h; the flag adds the unit's name.
    EXPECT_EQ(Converter::MSToCurrentUnits(10.0f, true), "36 KM/H");
    // 1234 m is 1.234 km, shown with two decimals.
    EXPECT_EQ(Converter::MetersToCurrentUnits(1234.0f, true, true), "1.23 KM");
    settings_->SetUnits(Settings::Units::MPH);
    // 36 km/h divided by 1.609344 is 22.37, shown as 22. The next line shows that the sign is
    // dropped.
    EXPECT_EQ(Converter::MSToCurrentUnits(10.0f, true), "22 MPH");
    EXPECT_EQ(Converter::MSToCurrentUnits(-10.0f, false), "22");
    // 10 mph times 1.609344, so the input is read in the chosen unit.
    EXPECT_FLOAT_EQ(Converter::CurrentUnitsToKMH(10.0f), 16.09344f);
}
