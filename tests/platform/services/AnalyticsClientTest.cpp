// The analytics client on a real engine: what it would send is recorded in the data directory,
// bounded and written whole by the writer thread; the settings decide what is collected.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ServicesTestSupport.h"
#include "platform/engine/Engine.h"
#include "platform/services/AnalyticsClient.h"

namespace services::test {
namespace {

// Runs the client in a real engine whose data directory is the test's temporary one. A test can
// call startEngine() again to play a restart; the stores stay open across it.
class AnalyticsClientTest : public StoresTest {
protected:
    void SetUp() override {
        StoresTest::SetUp();
        ::setenv(StoreKey::kEnvironmentVariable, newKey().toHex().c_str(), 1);
        startEngine();
    }
    void TearDown() override {
        // The engine goes first, so no component is left running when the stores are released. The
        // base class tears down last, after both.
        engine_.reset();
        stores_.reset();
        StoresTest::TearDown();
    }
    void startEngine() {
        engine_.reset();
        // The stores are opened once per test. A second open would meet the directory lock that
        // the first one still holds.
        if (!stores_) stores_ = std::shared_ptr<Stores>(open());
        engine::EngineOptions options;
        options.loadProjectFiles = false;
        engine_ = std::make_unique<engine::Engine>(options);
        engine_->application().setDataDirectory(dir.path());
        engine_->provide(stores_);
    }
    /// A client with `change` applied to its settings before it starts.
    AnalyticsClient& client(const std::function<void(AnalyticsSettings&)>& change = {}) {
        // The component is already attached when its settings are filled in, so tests call
        // client() before the first frame that should see them.
        engine::Entity* e = engine_->createEntity("Analytics");
        AnalyticsClient* c = e->addComponent<AnalyticsClient>();
        c->settings.otherTrackingCode = "UA-1-1";
        c->settings.productName = "drivesim";
        c->settings.dryRun = true;
        if (change) change(c->settings);
        return *c;
    }
    // Time here is the dt handed to the engine and not the clock: 300 frames of 1/60 s count as 5
    // s and take no real waiting.
    void frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) engine_->frame(dt);
    }
    nlohmann::json record(AnalyticsClient& c) {
        // The record is written on another thread. Without the flush the read could find no file
        // or an earlier one.
        c.flushRecord();
        // parse() throws on text that is not valid JSON, so a half-written record fails the test
        // here.
        return nlohmann::json::parse(readFile(dir.path() / AnalyticsClient::kRecordFileName));
    }

    std::shared_ptr<Stores> stores_;
    std::unique_ptr<engine::Engine> engine_;
};

TEST_F(AnalyticsClientTest, TheLaunchEventIsRecordedAtTheFirstDispatchWithTheSettings) {
    AnalyticsClient& c = client([](AnalyticsSettings& s) {
        s.sendLaunchEvent = true;
        s.anonymizeIP = true;
        s.bundleVersion = "0.1.0";
    });
    // Two frames are 1/30 s, enough for the launch event to be queued and far short of the 5 s
    // period.
    frames(2);
    EXPECT_EQ(c.pendingHits(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / AnalyticsClient::kRecordFileName)) << "waits for the period";
    // 300 frames of 1/60 s add 5 s to the two frames before. That small surplus keeps rounding in
    // the sum from leaving the clock just under the period.
    frames(5 * 60);  // the default period, 5 s
    EXPECT_EQ(c.pendingHits(), 0u);
    const nlohmann::json r = record(c);
    EXPECT_EQ(r["format"], "drivesim-analytics-record");
    EXPECT_EQ(r["reason"], "dryRun");
    ASSERT_EQ(r["hits"].size(), 1u);
    const nlohmann::json& hit = r["hits"][0];
    EXPECT_EQ(hit["t"], "event");
    EXPECT_EQ(hit["ec"], "Application");
    EXPECT_EQ(hit["ea"], "Launch");
    EXPECT_EQ(hit["tid"], "UA-1-1");
    EXPECT_EQ(hit["an"], "drivesim");
    EXPECT_EQ(hit["av"], "0.1.0");
    EXPECT_EQ(hit["aip"], 1);
    // The launch event is the first hit of the run, so it also carries the mark that opens a
    // session.
    EXPECT_EQ(hit["sc"], "start");
    EXPECT_EQ(hit["cid"], c.clientId());
}

TEST_F(AnalyticsClientTest, TheRecordKeepsTheNewestHitsAndCountsTheRest) {
    // A period of 0 turns the timed dispatch off, so the hits pile up until the pause below.
    AnalyticsClient& c = client([](AnalyticsSettings& s) { s.dispatchPeriod = 0; });
    frames(1);
    const std::size_t total = AnalyticsClient::kMaxPendingHits + 100;
    // Each hit carries its index as the label, which later tells which hits survived.
    for (std::size_t i = 0; i < total; ++i) c.logEvent("Test", "hit", std::to_string(i));
    EXPECT_EQ(c.pendingHits(), AnalyticsClient::kMaxPendingHits);
    EXPECT_EQ(c.droppedHits(), 100u);
    // 600 frames are 10 s, twice the default period, so a timed dispatch would have emptied the
    // queue by now.
    frames(600);
    EXPECT_EQ(c.pendingHits(), AnalyticsClient::kMaxPendingHits) << "a period of 0 waits for a pause";
    // Pausing dispatches at once, without another frame.
    engine_->setApplicationPaused(true);
    EXPECT_EQ(c.pendingHits(), 0u);
    const nlohmann::json r = record(c);
    ASSERT_EQ(r["hits"].size(), AnalyticsClient::kMaxRecordedHits);
    EXPECT_EQ(r["hits"].back()["el"], std::to_string(total - 1));
    // Two limits apply in turn. The queue drops its oldest 100 hits, then the record lists only
    // the last kMaxRecordedHits of those dispatched. The newest label is total - 1, so the first
    // one listed is total - kMaxRecordedHits.
    EXPECT_EQ(r["hits"].front()["el"], std::to_string(total - AnalyticsClient::kMaxRecordedHits));
    // Counts the hits that were dispatched, not the shorter list kept in the file.
    EXPECT_EQ(r["hitsRecorded"], AnalyticsClient::kMaxPendingHits);
    EXPECT_EQ(r["hitsDropped"], 100);
    EXPECT_FALSE(anyFileStartsWith(dir.path(), std::string(AnalyticsClient::kRecordFileName) + ".tmp-"));

    // Hostile texts stay bounded, valid JSON.
    c.logEvent(std::string(100000, 'c'), "bad \xff\xfe utf-8", std::string("nul\0inside", 10));
    c.dispatch();
    const nlohmann::json again = record(c);
    const nlohmann::json& hit = again["hits"].back();
    // The category is 100,000 one-byte characters, so the cut falls exactly on the limit.
    EXPECT_EQ(hit["ec"].get<std::string>().size(), AnalyticsClient::kMaxFieldBytes);
    // The bytes FF and FE are not UTF-8. Each becomes its own U+FFFD, which is EF BF BD, and the
    // text around them stays.
    EXPECT_EQ(hit["ea"], "bad \xEF\xBF\xBD\xEF\xBF\xBD utf-8");
}

TEST_F(AnalyticsClientTest, SettingsDecideWhatIsCollected) {
    // With hits at 0 the case expects nothing pending and no record file, so its reason is not
    // read and may be null.
    struct Case {
        const char* what;
        std::function<void(AnalyticsSettings&)> change;
        std::string collector;
        std::size_t hits;
        const char* reason;
    };
    const Case cases[] = {
        {"no launch event by default", {}, "", 0, nullptr},
        {"no installation sampled at 0 %", [](AnalyticsSettings& s) { s.sendLaunchEvent = true; s.sampleFrequency = 0; }, "", 0, nullptr},
        {"without a collector", [](AnalyticsSettings& s) { s.sendLaunchEvent = true; s.dryRun = false; }, "", 1, "no collector"},
        {"a collector and no sender", [](AnalyticsSettings& s) { s.sendLaunchEvent = true; s.dryRun = false; }, "https://collect.example/", 1, "no sender in this build"},
        {"a dry run with a collector", [](AnalyticsSettings& s) { s.sendLaunchEvent = true; }, "https://collect.example/", 1, "dryRun"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A file left by the case before would break the check that no record exists, or be read
        // as this case's result.
        std::filesystem::remove(dir.path() / AnalyticsClient::kRecordFileName);
        startEngine();
        AnalyticsClient& c = client(k.change);
        // Set before the first frame, like the settings.
        c.collector = k.collector;
        frames(1);
        // None of the cases turns exception reporting on, so this must add nothing: a case with
        // the launch event still ends with one hit and not two.
        c.reportUncaughtException("ignored: uncaught exception reporting is off");
        c.dispatch();
        if (k.hits == 0) {
            EXPECT_EQ(c.pendingHits(), 0u);
            EXPECT_FALSE(std::filesystem::exists(dir.path() / AnalyticsClient::kRecordFileName));
            continue;
        }
        const nlohmann::json r = record(c);
        EXPECT_EQ(r["hits"].size(), k.hits);
        EXPECT_EQ(r["reason"], k.reason);
    }
    // The log gathers all five cases. Only the one with a collector and without dryRun warns; the
    // dry run with the same collector does not.
    EXPECT_EQ(log->count("this build sends to no collector", engine::LogLevel::Warning), 1u);
}

TEST_F(AnalyticsClientTest, TheClientIdIsKeptAcrossStartsAndALongPauseStartsASession) {
    // The timeout is 60 s, and the two pauses below lie on either side of it: 30 s and 61 s.
    AnalyticsClient& first = client([](AnalyticsSettings& s) { s.sessionTimeout = 60; });
    frames(1);
    const std::string id = first.clientId();
    EXPECT_EQ(stores_->prefs().getText(AnalyticsClient::kClientIdKey), id);
    first.logEvent("A", "first");
    first.logEvent("A", "second");
    engine_->setApplicationPaused(true);
    // Frames go on while the application is paused and each counts as one second, so the time away
    // is 30 s.
    frames(30, 1.0);  // 30 s away: the same session
    engine_->setApplicationPaused(false);
    first.logEvent("A", "short pause");
    engine_->setApplicationPaused(true);
    frames(61, 1.0);
    engine_->setApplicationPaused(false);
    first.logEvent("A", "long pause");
    first.dispatch();
    // The hits left in three dispatches, one at each pause and one by hand. The record holds all
    // four, so a later dispatch adds to the earlier ones.
    const nlohmann::json hits = record(first)["hits"];
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_EQ(hits[0].value("sc", ""), "start");
    // value() gives the empty default when the key is absent, so hits inside a running session
    // need no mark at all.
    EXPECT_EQ(hits[1].value("sc", ""), "");
    EXPECT_EQ(hits[2].value("sc", ""), "");
    EXPECT_EQ(hits[3].value("sc", ""), "start");

    // This destroys the old engine and its client, so `first` must not be used any more. The
    // identifier was copied into `id` beforehand.
    startEngine();
    AnalyticsClient& second = client();
    // Asked before any frame has run, so the identifier must be available without one.
    EXPECT_EQ(second.clientId(), id) << "the same installation after a restart";
}

}  // namespace
}  // namespace services::test
