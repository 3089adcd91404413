// The analytics manager: its settings companion's defaults, the copy of the fourteen settings
// into the client and its one error, and the advertising identifier that arrives later.

#include <unistd.h>

#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "Game.h"
#include "platform/services/AdvertisingId.h"
#include "platform/services/AnalyticsClient.h"
#include "publisher/DepotInfo.h"
#include "remote/Manager_Analytics.h"
#include "support/EngineFixture.h"

namespace {

// Both configuration tests match against this text. If the manager's wording changes, change it
// here too, because the test that expects zero matches would go on passing without checking
// anything.
constexpr const char* kConfigureError =
    "Fallo al configurar las analiticas, falta una referencia a la configuracion o al plugin";

// Each test builds its own managers on an engine that already has the advertising identifier
// service, and then drives the manager by direct calls and by answers from the recording service.
class AnalyticsTest : public EngineFixture {
protected:
    void SetUp() override {
        // The base set-up comes first because engine() is used right after it. The service must be
        // in place before a test creates a manager, since the manager asks for the identifier as
        // soon as it is created.
        EngineFixture::SetUp();
        engine().provide<services::AdvertisingIdService>(platform);
    }
    /// The persistent object: configuration, client and manager, as the start-up scene has them.
    Manager_Analytics& managers(bool withConfiguration = true, bool withClient = true) {
        object = engine().createEntity("Managers");
        // Config and client are written only when asked for. A second call in the same test would
        // keep the old pointers, so a test that restarts the engine has to null them itself.
        if (withConfiguration) config = object->addComponent<Config_Analytics>();
        if (withClient) client = object->addComponent<services::AnalyticsClient>();
        Manager_Analytics* manager = object->addComponent<Manager_Analytics>();
        // Only the client is handed over. The configuration is never assigned, so the manager has
        // to find it on its own. Without a client this assigns null, which is the missing
        // reference case.
        manager->analytics = client;
        return *manager;
    }

    // Held by the fixture as well as the engine, so the same recorder outlives restartEngine() and
    // can still be answered afterwards.
    std::shared_ptr<services::RecordingAdvertisingId> platform = std::make_shared<services::RecordingAdvertisingId>();
    engine::Entity* object = nullptr;
    Config_Analytics* config = nullptr;
    services::AnalyticsClient* client = nullptr;
};

TEST_F(AnalyticsTest, AFreshConfigurationHasTheDefaultsOfTheClient) {
    const Config_Analytics fresh;
    EXPECT_EQ(fresh.dispatchPeriod, 5);
    EXPECT_EQ(fresh.sampleFrequency, 100);
    EXPECT_EQ(fresh.sessionTimeout, 1800);
    EXPECT_EQ(fresh.logLevel, Config_Analytics::LogLevel::WARNING);
    // One assertion covers four flags. It fails if any of them is true, but does not say which.
    EXPECT_FALSE(fresh.anonymizeIP || fresh.uncaughtExceptionReporting || fresh.sendLaunchEvent || fresh.dryRun);
    // Pinning both ends, 0 and 3, catches a level inserted or moved in a way that shifts either
    // number.
    EXPECT_EQ(static_cast<int>(Config_Analytics::LogLevel::ERROR), 0);
    EXPECT_EQ(static_cast<int>(Config_Analytics::LogLevel::VERBOSE), 3);
    // The client's own defaults are the same, so an unconfigured client behaves as the variant's.
    const services::AnalyticsSettings defaults;
    EXPECT_EQ(defaults.dispatchPeriod, fresh.dispatchPeriod);
    EXPECT_EQ(defaults.sampleFrequency, fresh.sampleFrequency);
    EXPECT_EQ(defaults.sessionTimeout, fresh.sessionTimeout);
    EXPECT_EQ(defaults.logLevel, fresh.logLevel);
}

TEST_F(AnalyticsTest, ConfigurePluginCopiesEveryOneOfTheFourteenSettings) {
    Manager_Analytics& manager = managers();
    // Each value differs from its default, and the texts and numbers also differ from one another
    // (17, 42 and 99 against 5, 100 and 1800), so a forgotten or crossed copy shows up below.
    config->androidTrackingCode = "UA-android";
    config->iOSTrackingCode = "UA-ios";
    config->otherTrackingCode = "UA-other";
    config->productName = "Product";
    config->bundleIdentifier = "com.example.variant";
    config->bundleVersion = "7.1";
    config->dispatchPeriod = 17;
    config->sampleFrequency = 42;
    config->logLevel = Config_Analytics::LogLevel::VERBOSE;
    config->anonymizeIP = true;
    config->uncaughtExceptionReporting = true;
    config->sendLaunchEvent = true;
    config->dryRun = true;
    config->sessionTimeout = 99;
    // No frame runs between this call and the checks, so the copy has to be finished when the call
    // returns.
    manager.ConfigurePlugin();
    const services::AnalyticsSettings& s = client->settings;
    EXPECT_EQ(s.androidTrackingCode, "UA-android");
    EXPECT_EQ(s.iosTrackingCode, "UA-ios");
    EXPECT_EQ(s.otherTrackingCode, "UA-other");
    EXPECT_EQ(s.productName, "Product");
    EXPECT_EQ(s.bundleIdentifier, "com.example.variant");
    EXPECT_EQ(s.bundleVersion, "7.1");
    EXPECT_EQ(s.dispatchPeriod, 17);
    EXPECT_EQ(s.sampleFrequency, 42);
    EXPECT_EQ(s.logLevel, services::AnalyticsLogLevel::VERBOSE);
    EXPECT_TRUE(s.anonymizeIP);
    EXPECT_TRUE(s.uncaughtExceptionReporting);
    EXPECT_TRUE(s.sendLaunchEvent);
    EXPECT_TRUE(s.dryRun);
    EXPECT_EQ(s.sessionTimeout, 99);
    EXPECT_EQ(log().count(kConfigureError), 0u);
}

TEST_F(AnalyticsTest, AMissingReferenceIsOneErrorAndChangesNothing) {
    struct Case {
        const char* what;
        bool configuration, client;
    };
    for (const Case& k : {Case{"no client", true, false}, Case{"no configuration", false, true}, Case{"neither", false, false}}) {
        SCOPED_TRACE(k.what);
        // Each case starts on a new engine, which knows nothing of the service, so it is provided
        // again before the manager is created.
        restartEngine();
        engine().provide<services::AdvertisingIdService>(platform);
        // These pointed into the engine that has just been replaced. managers() leaves them
        // untouched for a part that is not requested, so without the reset a case would use a dead
        // object.
        config = nullptr;
        client = nullptr;
        Manager_Analytics& manager = managers(k.configuration, k.client);
        if (config) config->productName = "changed";
        // A marker that differs from the default. In the "no configuration" case it would be lost
        // if the manager wrote anything into the client.
        if (client) client->settings.productName = "as set in the scene";
        // Counting from a baseline taken just before the call keeps the check independent of
        // entries left by earlier cases or by creating the objects.
        const std::size_t before = log().count(kConfigureError, engine::LogLevel::Error);
        manager.ConfigurePlugin();
        EXPECT_EQ(log().count(kConfigureError, engine::LogLevel::Error), before + 1);
        for (const auto& entry : log().entries()) {
            if (entry.text == kConfigureError) {
                EXPECT_EQ(entry.contextName, "Managers") << "the manager's object as context";
            }
        }
        if (client) {
            EXPECT_EQ(client->settings.productName, "as set in the scene");
        }
    }
}

TEST_F(AnalyticsTest, TheAdvertisingIdentifierIsStoredWhenThePlatformAnswers) {
    Manager_Analytics& manager = managers();
    // No frame has run yet, so the query is sent during creation and is still waiting.
    EXPECT_EQ(platform->pending(), 1u) << "asked once, when created";
    EXPECT_EQ(manager.googleAdvertisingID, "");
    frames(3);
    EXPECT_EQ(manager.googleAdvertisingID, "") << "empty until known";
    // The answer holds the identifier, the tracking flag and an error text. It reaches the manager
    // inside this call, with no frame needed.
    platform->answer({"6594c996-e786-4678-ba0a-72b2fde9fd16", false, ""});
    EXPECT_EQ(manager.googleAdvertisingID, "6594c996-e786-4678-ba0a-72b2fde9fd16") << "the tracking flag is ignored";
}

TEST_F(AnalyticsTest, AFailedQueryLeavesTheIdentifierAsDeliveredAndALateOneFindsNoManager) {
    Manager_Analytics& manager = managers();
    // A failed answer carries an empty identifier and an error text, and the field simply stays
    // empty.
    platform->answer({"", true, "no advertising identifier on this device"});
    EXPECT_EQ(manager.googleAdvertisingID, "");

    restartEngine();
    engine().provide<services::AdvertisingIdService>(platform);
    managers();
    // The frame after destroy() lets the removal finish while the query is still open. The answer
    // below then reports one query served, although its manager no longer exists.
    engine().destroy(object);
    frames(1);
    EXPECT_EQ(platform->answer({"6594c996-e786-4678-ba0a-72b2fde9fd16", true, ""}), 1u) << "answered after the manager went";
}

/// The shipped start-up scene on the real game: the manager finds its configuration and client,
/// the identifier of this installation arrives, and the depot's holders are wired.
TEST(ShippedAnalytics, TheStartSceneWiresTheAnalyticsAndTheDepot) {
    // The process id keeps parallel runs apart, and the removal clears what an earlier process
    // with the same id may have left.
    const auto dataDir = std::filesystem::temp_directory_path() / ("drivesim-remote-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir);
    ::unsetenv("DRIVESIM_DEPOT_PASSWORD");
    {
        // The game lives in this inner scope so that it is torn down before the record file is
        // looked for.
        GameOptions options;
        options.contentRoot = DRIVESIM_CONTENT_DIR;
        options.dataDir = dataDir;
        options.deterministicLoads = true;
        auto game = Game::create(options);
        ASSERT_TRUE(game) << game.error().message;
        ASSERT_TRUE((*game)->start());
        Manager_Analytics* manager = nullptr;
        // The identifier is read on a worker and lands at the end of a frame after that.
        for (int i = 0; i < 5000 && !(manager && !manager->googleAdvertisingID.empty()); ++i) {
            (*game)->engine().frame(1.0 / 60.0);
            // Looked up again after each frame, because the instance may not exist during the
            // first ones.
            manager = Manager_Analytics::instance();
            // The first 30 frames run at full speed. After that each turn yields a millisecond to
            // the worker, so the loop sleeps about five seconds at most (4970 turns) before the
            // assertions decide.
            if (i >= 30) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_NE(manager, nullptr);
        ASSERT_NE(manager->configuration(), nullptr);
        ASSERT_NE(manager->analytics.get(), nullptr);
        EXPECT_EQ(manager->configuration()->bundleIdentifier, "com.drivesim.game");
        EXPECT_TRUE(manager->analytics->settings.dryRun);
        EXPECT_TRUE(services::InstallAdvertisingId::isWellFormed(manager->googleAdvertisingID)) << manager->googleAdvertisingID;
        // Reading the same directory again must give the same identifier, which shows that it was
        // stored and not made up for this run only.
        EXPECT_EQ(services::InstallAdvertisingId::readOrCreate(dataDir).value(), manager->googleAdvertisingID);

        DepotInfo* depot = (*game)->engine().findComponent<DepotInfo>();
        ASSERT_NE(depot, nullptr);
        EXPECT_TRUE(depot->coche1 && depot->coche2 && depot->coche3 && depot->truck1);
        // The environment variable was cleared at the top of the test, so a value set on the
        // developer's machine cannot change this result.
        auto text = depot->Decrypt();
        ASSERT_FALSE(text);
        // A checkout ships no password and no pieces: a clear error, which the remote
        // configuration logs before it applies its fallback.
        EXPECT_NE(text.error().message.find("no password"), std::string::npos) << text.error().message;
    }
    EXPECT_TRUE(std::filesystem::exists(dataDir / services::AnalyticsClient::kRecordFileName)) << "the launch, recorded at the end";
    std::filesystem::remove_all(dataDir);
}

}  // namespace
