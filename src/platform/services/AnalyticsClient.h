#pragma once
// The analytics client: a component on the persistent object that holds the tracking settings and
// collects the hits the client sends on its own (the launch event, exceptions reported to it).
// The game itself sends no events.
//
// Hits wait in memory and are handed over every `dispatchPeriod` seconds of real time, when the
// application pauses and when the client goes. This build has no network sender: with `dryRun`,
// without a `collector` or without a sender, the client records what it would send in the data
// directory (`analytics-record.json`, the newest `kMaxRecordedHits` hits of the run), written
// atomically by a writer thread. Nothing on the main thread waits for a disk or a network.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/EnumNames.h"
#include "platform/engine/FieldCodec.h"

namespace services {

class SnapshotWriter;

/// How much the client writes to the game's log.
enum class AnalyticsLogLevel : std::int32_t { ERROR = 0, WARNING = 1, INFO = 2, VERBOSE = 3 };

/// The client's settings; a scene sets them on the component under the same names.
struct AnalyticsSettings {
    std::string androidTrackingCode;  ///< tracking id on Android
    std::string iosTrackingCode;      ///< tracking id on iOS
    std::string otherTrackingCode;    ///< tracking id elsewhere (the desktop)
    std::string productName;
    std::string bundleIdentifier;
    std::string bundleVersion;
    int dispatchPeriod = 5;           ///< seconds between hand-overs; 0 or less: only on pause and at the end
    int sampleFrequency = 100;        ///< percentage of installations tracked, 0…100
    AnalyticsLogLevel logLevel = AnalyticsLogLevel::WARNING;
    bool anonymizeIP = false;
    bool uncaughtExceptionReporting = false;
    bool sendLaunchEvent = false;
    bool dryRun = false;              ///< collect and record, never send
    int sessionTimeout = 1800;        ///< seconds in the background after which a new session starts
};

class AnalyticsClient : public engine::Component {
public:
    static constexpr const char* kRecordFileName = "analytics-record.json";
    /// Hits kept in the record file: the newest of the run.
    static constexpr std::size_t kMaxRecordedHits = 200;
    /// Hits waiting for a hand-over; the oldest go beyond it (counted as dropped).
    static constexpr std::size_t kMaxPendingHits = 500;
    /// Longest text of one hit field (bytes); longer texts are cut.
    static constexpr std::size_t kMaxFieldBytes = 500;
    /// The plain store's key of this installation's client id.
    static constexpr const char* kClientIdKey = "analytics.clientId";

    AnalyticsSettings settings;
    /// Where hits would go; empty: no collector, the hits are recorded.
    std::string collector;

    /// An event hit (category and action are required; empty ones are ignored).
    void logEvent(const std::string& category, const std::string& action, const std::string& label = {}, std::int64_t value = 0);
    /// An exception hit.
    void logException(const std::string& description, bool fatal);
    /// An uncaught exception: recorded only with `uncaughtExceptionReporting`.
    void reportUncaughtException(const std::string& description);
    /// Hands the waiting hits over now (to the record's writer thread).
    void dispatch();

    /// What the tracking id is on this platform.
    const std::string& trackingCode() const;
    /// Whether this installation is in the sample (its client id against `sampleFrequency`).
    bool sampled() const;
    const std::string& clientId() const { return clientId_; }
    std::size_t pendingHits() const { return pending_.size(); }
    std::uint64_t droppedHits() const { return dropped_; }
    /// The record file, empty without a data directory.
    std::filesystem::path recordFile() const;
    /// Waits until the record is on disk (tests; the application pause).
    void flushRecord();

    static void describe(engine::ComponentType<AnalyticsClient>& type);

    AnalyticsClient();
    ~AnalyticsClient() override;
    void onCreate() override;
    void onStart() override;
    void onFrame() override;
    void onApplicationPause(bool paused) override;
    void onDestroy() override;

private:
    void add(std::string type, engine::Json hit);
    bool logs(AnalyticsLogLevel level) const { return static_cast<int>(settings.logLevel) >= static_cast<int>(level); }

    std::string clientId_;
    std::deque<std::string> pending_;   ///< hits as JSON objects, oldest first
    std::deque<std::string> recorded_;  ///< the newest recorded hits
    std::uint64_t dropped_ = 0;
    std::uint64_t recordedTotal_ = 0;
    double lastDispatch_ = 0;
    double pausedAt_ = -1;
    bool sessionStarts_ = true;         ///< the next hit starts a session
    bool warnedNoSender_ = false;
    std::unique_ptr<SnapshotWriter> writer_;
};

}  // namespace services

DRIVESIM_ENUM_NAMES(services::AnalyticsLogLevel, ERROR, WARNING, INFO, VERBOSE);
