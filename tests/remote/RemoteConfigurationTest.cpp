// The remote configuration file: when a refresh is due, what a received file applies (every key
// missing, mistyped or out of range), the fallback of every request, the one retry after 60 s,
// a failed or timed-out read keeping the values of the last received file, and the stored date.

#include <gtest/gtest.h>

#include "RemoteFixture.h"
#include "support/HostileJson.h"

namespace {

using Config = Config_RemoteConfiguration;

// Adds what these cases vary: the age of the stored refresh date, and a restart with the old data
// directory or an empty one. A typical case sets the stored state, adds the manager, runs one
// frame so that it starts, then answers the recorded request. Two clocks are involved: `now` is
// the wall clock of the refresh rule, and the frame times given to frames() drive the retry.
class RemoteConfigurationTest : public RemoteFixture {
protected:
    /// Stores the date of a last refresh `hoursAgo` before now.
    void refreshedHoursAgo(double hoursAgo) {
        // The offset is worked out in double and cut to whole ticks, so fractions of an hour
        // count: 0.001 h is 3.6 s before now.
        config->setLastRefresh(Config::ticksOf(now) - static_cast<std::int64_t>(hoursAgo * 3600.0 * Config::kTicksPerSecond));
    }
    std::size_t errors(const std::string& text) const { return capture_->count(text, engine::LogLevel::Error); }
    /// A new run on the same data directory: the next start of the game.
    void fresh_keepingData() {
        // boot() replaces the fixture's component pointers, but `remote` still points into the old
        // run until remoteManager() is called again.
        restartEngine();
        boot();
    }
    /// A new run on an empty data directory: a first start after installation.
    void fresh() {
        restartEngine();
        std::filesystem::remove_all(dataDir);
        boot();
    }
};

TEST_F(RemoteConfigurationTest, AFirstStartRequestsTheFileAndAppliesTheFallbackAtOnce) {
    promotion->SetPromoMenuID(3);
    remoteManager();
    frames(1);
    ASSERT_EQ(storage->requests.size(), 1u) << "no stored date: 0001-01-01, a refresh is due";
    EXPECT_EQ(storage->requests[0].identityPoolId, kPool);
    EXPECT_EQ(storage->requests[0].bucket, "drivesim-config");
    EXPECT_EQ(storage->requests[0].key, "gameconfig.json");
    EXPECT_EQ(promotion->GetPromoMenu(), Config_CrossPromotion::Promo::None) << "the fallback, before any answer";
    EXPECT_EQ(config->refreshPeriod(), 48);
    EXPECT_TRUE(log().contains("RemoteConfiguration. Hora local. Tenian que pasar como minimo 48 horas y han pasado "));

    storage->answer(file(R"({"rp": 24, "promoMenu": 2, "promoPause": -1, "adsTime": 0})"));
    EXPECT_TRUE(remote->configurationReceivedSucessful);
    EXPECT_EQ(config->refreshPeriod(), 24);
    EXPECT_EQ(promotion->GetPromoMenu(), Config_CrossPromotion::Promo::Promo2);
    EXPECT_EQ(promotion->GetPromoPause(), Config_CrossPromotion::Promo::None);
    EXPECT_EQ(config->lastRefresh(), Config::ticksOf(now));
    // The kind takes the two top bits and the date the 62 below; kind 1 sets bit 62 and leaves the
    // sign bit clear, so the stored text is a positive number.
    EXPECT_EQ(store().getText("REMOTECONFIG_lastRefresh"), std::to_string(Config::ticksOf(now) | (std::int64_t{1} << 62)))
        << "the two-field encoding, kind UTC";
    EXPECT_EQ(errors("Error al parsear"), 0u);
    EXPECT_TRUE(log().contains("Archivo de configuración remoto actualizado y cargado correctamente"));

    // Sixty seconds later the retry finds the file received and ends without a request.
    frames(260, 0.25);
    // 260 frames of 0.25 s make 65 s of frame time, past the 60 s wait, while `now` has not moved.
    EXPECT_EQ(storage->requests.size(), 1u);
    EXPECT_FALSE(remote->secondAttempt);
}

TEST_F(RemoteConfigurationTest, TheRefreshIsDueOnlyOnceThePeriodHasPassed) {
    struct Case {
        int period;
        double hoursAgo;
        bool due;
    } cases[] = {{48, 47.9, false}, {48, 48.0, false}, {48, 48.01, true}, {0, 0.001, true}, {24, 25, true}, {720, 719, false}};
    // Reaching the period is not enough: 48.0 h of 48 is not due, 48.01 h is, being 36 s over. A
    // period of 0 makes a refresh due after as little as 3.6 s.
    for (const Case& c : cases) {
        fresh();
        // The period and the date must be stored before the manager's first frame, which is when
        // it decides, and after fresh(), which empties the stores and replaces `config`.
        config->setRefreshPeriod(c.period);
        refreshedHoursAgo(c.hoursAgo);
        remoteManager();
        frames(1);
        EXPECT_EQ(storage->requests.size(), c.due ? 1u : 0u) << "period " << c.period << ", " << c.hoursAgo << " h ago";
    }
}

TEST_F(RemoteConfigurationTest, EachKeyOfTheFileFallsBackOnItsOwn) {
    // Whole numbers out of range are clamped without an error: 1000 becomes 720 and -5 becomes 0.
    // A value that is not a whole number, such as 24.5 or "24", logs one error and gives 48.
    // 4294967320 is 2^32 + 24 and keeps its low 32 bits, so it comes out as 24, yet
    // 18446744073709551615, above the signed 64-bit range, is an error. For the ads key a null
    // passes without an error, but a missing key does not.
    struct Case {
        const char* text;
        int period, menu, pause;
        std::size_t periodErrors, promoErrors, adsErrors;
    } cases[] = {
        {R"({"rp": 1000, "promoMenu": 1, "promoPause": 9, "adsTime": 5})", 720, 1, 9, 0, 0, 0},
        {R"({"rp": -5, "promoMenu": 1, "promoPause": 9, "adsTime": 5})", 0, 1, 9, 0, 0, 0},
        {R"({"rp": 24.5, "promoMenu": 1, "promoPause": 9, "adsTime": 5})", 48, 1, 9, 1, 0, 0},
        {R"({"rp": "24", "promoMenu": 1, "promoPause": 9, "adsTime": 5})", 48, 1, 9, 1, 0, 0},
        {R"({"rp": 12})", 12, -1, -1, 0, 2, 1},
        {R"({"rp": 4294967320, "promoMenu": 2.0, "promoPause": true, "adsTime": null})", 24, -1, -1, 0, 2, 0},
        {R"({"rp": 18446744073709551615, "promoMenu": 3, "promoPause": 4})", 48, 3, 4, 1, 0, 1},
        {"not json at all", 48, -1, -1, 1, 2, 1},
        {R"([{"rp": 24}])", 48, -1, -1, 1, 2, 1},
        {"", 48, -1, -1, 1, 2, 1},
    };
    for (const Case& c : cases) {
        fresh();
        remoteManager();
        frames(1);
        log().clear();
        storage->answer(file(c.text));
        EXPECT_EQ(config->refreshPeriod(), c.period) << c.text;
        EXPECT_EQ(static_cast<int>(promotion->GetPromoMenu()), c.menu) << c.text;
        EXPECT_EQ(static_cast<int>(promotion->GetPromoPause()), c.pause) << c.text;
        EXPECT_EQ(errors("Error al parsear el parametro Config_RemoteConfiguration.KEY_REFRESH_PERIOD"), c.periodErrors) << c.text;
        // This fragment covers both promotion keys, so a file without either counts 2.
        EXPECT_EQ(errors("Error al parsear el parametro Config_RemoteConfiguration.KEY_PROMO"), c.promoErrors) << c.text;
        EXPECT_EQ(errors("Error al parsear el parametro Config_RemoteConfiguration.FALLBACK_ADS_OFFSET_TIME"), c.adsErrors) << c.text;
        EXPECT_TRUE(remote->configurationReceivedSucessful) << "a file that arrived counts as received: " << c.text;
        // The date moves for unusable text as well, so a later start asks again only after the
        // period now in force, 48 h for such a file.
        EXPECT_EQ(config->lastRefresh(), Config::ticksOf(now)) << c.text;
    }
}

TEST_F(RemoteConfigurationTest, AFailedOrTimedOutReadKeepsTheLastReceivedDateAndRetriesOnce) {
    config->setRefreshPeriod(24);
    refreshedHoursAgo(30);
    const std::int64_t before = config->lastRefresh();
    remoteManager();
    frames(1);
    ASSERT_EQ(storage->requests.size(), 1u);
    storage->answer(failure("the object's GET failed: timed out"));
    EXPECT_FALSE(remote->configurationReceivedSucessful);
    EXPECT_EQ(config->lastRefresh(), before) << "only a received file moves the date, so the next start tries again";
    EXPECT_EQ(config->refreshPeriod(), 48) << "the fallback is in force";
    EXPECT_TRUE(log().contains("timed out"));

    frames(230, 0.25);
    // 230 frames of 0.25 s are 57.5 s; the 20 that follow bring it to 62.5 s, so the retry falls
    // between the two checks.
    EXPECT_EQ(storage->requests.size(), 1u) << "not before 60 s";
    frames(20, 0.25);
    ASSERT_EQ(storage->requests.size(), 2u);
    EXPECT_TRUE(remote->secondAttempt);
    EXPECT_EQ(log().count("RemoteConfig. Segunda comprobacion", engine::LogLevel::Warning), 1u);
    // A file arriving after the second request is applied like the first.
    storage->answer(file(R"({"rp": 6, "promoMenu": 4, "promoPause": 8, "adsTime": 0})"));
    EXPECT_EQ(config->refreshPeriod(), 6);
    EXPECT_EQ(promotion->GetPromoPause(), Config_CrossPromotion::Promo::Promo8);
    frames(520, 0.25);
    EXPECT_EQ(storage->requests.size(), 2u) << "at most two requests per start";

    // A response without a body stream: a null-reference error, nothing applied.
    fresh();
    remoteManager();
    frames(1);
    services::ObjectReadResult noStream;
    // Claims a response but sets neither content nor error, unlike file() and failure().
    noStream.hasResponse = true;
    storage->answer(noStream);
    EXPECT_EQ(log().count("NullReferenceException", engine::LogLevel::Error), 1u);
    EXPECT_FALSE(remote->configurationReceivedSucessful);
}

TEST_F(RemoteConfigurationTest, AFollowedPromotionStaysHiddenAcrossRefreshesUntilTheIdChanges) {
    // Every request passes through the fallback (-1) before the file brings the same id again;
    // that must not count as a new promotion.
    promotion->SetPromoMenuID(2);
    promoData->setPromoMenuLaunched(true);  // the player followed Promo2
    config->setRefreshPeriod(0);
    // Two rounds, because the first start itself writes the id as -1 and then 2 again; the second
    // shows that this has left the stored mark intact.
    for (int start = 0; start < 2; ++start) {
        fresh_keepingData();
        now += std::chrono::hours(1);  // the next start, an hour later
        remoteManager();
        frames(1);
        EXPECT_FALSE(promoData->promoMenuLaunched()) << "the fallback: no promotion, nothing followed";
        storage->answer(file(R"({"rp": 0, "promoMenu": 2, "promoPause": -1, "adsTime": 0})"));
        EXPECT_EQ(promotion->GetPromoMenu(), Config_CrossPromotion::Promo::Promo2);
        EXPECT_TRUE(promoData->promoMenuLaunched()) << "the same promotion again: still followed, start " << start;
    }
    storage->answer(file("{}"));
    // The mark belongs to an id and is compared with the one now set: 3 was never followed, and 2
    // is recognised when it returns.
    promotion->SetPromoMenuID(3);
    EXPECT_FALSE(promoData->promoMenuLaunched()) << "another promotion shows";
    promotion->SetPromoMenuID(2);
    EXPECT_TRUE(promoData->promoMenuLaunched()) << "the followed one stays followed";
}

TEST_F(RemoteConfigurationTest, ADepotThatCannotBeReadLogsAndAppliesTheFallbackWithoutARetry) {
    promotion->SetPromoMenuID(2);
    // This name is the password the depot's pool id was encrypted under in boot(), so changing it
    // makes the id unreadable and stops the request before it reaches the store.
    depot->truck1->getComponent<TruckInfo>()->truckName.set("wrong");
    remoteManager();
    frames(1);
    EXPECT_TRUE(storage->requests.empty());
    EXPECT_EQ(errors("Error al cargar archivo de configuración remoto. Cargando configuración por defecto"), 1u);
    EXPECT_EQ(promotion->GetPromoMenu(), Config_CrossPromotion::Promo::None);
    frames(300, 0.25);
    EXPECT_TRUE(storage->requests.empty());
}

TEST_F(RemoteConfigurationTest, WithoutAStoreNothingIsRequestedAndTheFallbackAppliesQuietly) {
    storage->isConfigured = false;
    promotion->SetPromoMenuID(2);
    remoteManager();
    frames(1);
    EXPECT_TRUE(storage->requests.empty());
    EXPECT_EQ(promotion->GetPromoMenu(), Config_CrossPromotion::Promo::None);
    EXPECT_EQ(log().count("", engine::LogLevel::Error), 0u);
    EXPECT_EQ(log().count("", engine::LogLevel::Warning), 0u);
}

TEST_F(RemoteConfigurationTest, DevelopmentBuildsReadTheDevelopmentFile) {
    engine().application().setDevelopmentBuild(true);
    remoteManager();
    frames(1);
    ASSERT_EQ(storage->requests.size(), 1u);
    EXPECT_EQ(storage->requests[0].key, "gameconfig_DEV.json");
}

TEST_F(RemoteConfigurationTest, TheDateEncodingAndItsText) {
    EXPECT_EQ(Config::iso8601(0), "0001-01-01T00:00:00Z");
    EXPECT_EQ(Config::iso8601(Config::kUnixEpochTicks), "1970-01-01T00:00:00Z");
    EXPECT_EQ(Config::iso8601(Config::ticksOf(now)), "2026-12-26T04:00:00Z");
    EXPECT_EQ(Config::decodeDate(Config::encodeDate(123456789)), 123456789);
    for (const char* stored : {"abc", "", "99999999999999999999999", "12 "}) {
        // The whole text must be a number that fits: the long run of nines exceeds 64 bits, and
        // "12 " ends in a space. The result 0 is the year 1 date, which makes a refresh due.
        store().setText("REMOTECONFIG_lastRefresh", stored);
        EXPECT_EQ(config->lastRefresh(), 0) << "unreadable counts as never: " << stored;
    }
}

TEST_F(RemoteConfigurationTest, HostileFilesNeverBreakTheParse) {
    const std::string valid = R"({"rp": 24, "promoMenu": 2, "promoPause": -1, "adsTime": 0})";
    remoteManager();
    frames(1);
    engine::Log::get().removeSink(capture_);  // thousands of expected error lines
    std::size_t variants = hostile::forEachMutatedText(valid, hostile::rounds(300), 2026, [&](const std::string& text, const std::string&) {
        (void)remote->OnConfigurationFileReceived(text);
        // A mutation may leave a readable number or not, so only the range is fixed: clamped
        // values and the fallback of 48 both lie in 0 to 720.
        const int period = config->refreshPeriod();
        EXPECT_TRUE(period >= 0 && period <= 720) << text;
    });
    variants += hostile::forEachWrongType(nlohmann::json::parse(valid), 8, [&](const nlohmann::json& doc, const std::string& what) {
        (void)remote->OnConfigurationFileReceived(doc.dump());
        EXPECT_TRUE(config->refreshPeriod() >= 0 && config->refreshPeriod() <= 720) << what;
    });
    (void)remote->OnConfigurationFileReceived(std::string(200000, '['));
    (void)remote->OnConfigurationFileReceived(std::string(Manager_RemoteConfiguration::kMaxFileBytes + 1, ' '));
    // The two calls just above, a nesting of 200000 brackets and a text one byte over the limit,
    // have no expectation of their own: returning without a crash is the check.
    engine::Log::get().addSink(capture_);
    EXPECT_GT(variants, 500u);
}

}  // namespace
