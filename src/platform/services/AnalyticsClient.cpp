/*
 * Collects analytics hits as JSON texts and records them in a file in batches. The log methods
 * build a hit's own fields and pass them to add, which applies the sampling, stamps the common
 * fields and queues the text; dispatch moves the queue into the list of recorded hits and submits
 * the whole record to the writer. Frames, an application pause and the component's end trigger
 * dispatch. onCreate has to settle the client id before the first hit, since both the sampling and
 * the hits use it.
 */
#include "platform/services/AnalyticsClient.h"

#include <algorithm>

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

#include <nlohmann/json.hpp>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Utf8.h"
#include "platform/services/AdvertisingId.h"
#include "platform/services/SnapshotWriter.h"
#include "platform/services/Stores.h"

namespace services {

namespace {

/// A text for a hit: at most kMaxFieldBytes, cut at a character boundary, malformed UTF-8 replaced
/// (the record is JSON, which holds UTF-8 only).
std::string hitText(std::string text) {
    // Repairing comes before cutting, so the limit holds for the repaired text and the cut can
    // rely on valid UTF-8.
    engine::replaceInvalidUtf8(text);
    if (text.size() > AnalyticsClient::kMaxFieldBytes) {
        // text[cut] is the first byte to go. If it continues a character, the cut moves back to
        // that character's lead byte: a three-byte character at 499 to 501 is dropped whole,
        // leaving 499 bytes.
        std::size_t cut = AnalyticsClient::kMaxFieldBytes;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
    }
    return text;
}

/// FNV-1a: a stable spread of the client id over 0…99, the same on every start.
std::uint32_t bucketOf(const std::string& id) {
    // The unsigned 32-bit product wraps, as FNV-1a needs. An empty id keeps this start value and
    // falls in bucket 61.
    std::uint32_t h = 2166136261u;
    for (unsigned char c : id) h = (h ^ c) * 16777619u;
    return h % 100;
}

}  // namespace

// Constructor and destructor are defined here because the header only declares SnapshotWriter, and
// unique_ptr needs the full type to delete it.
AnalyticsClient::AnalyticsClient() = default;
AnalyticsClient::~AnalyticsClient() = default;

// The setters store values unchecked; out-of-range numbers are dealt with where they are used, as
// in sampled() and onFrame().
void AnalyticsClient::describe(engine::ComponentType<AnalyticsClient>& type) {
    type.property<std::string>("androidTrackingCode", [](AnalyticsClient& c, const std::string& v) { c.settings.androidTrackingCode = v; })
        .property<std::string>("iosTrackingCode", [](AnalyticsClient& c, const std::string& v) { c.settings.iosTrackingCode = v; })
        .property<std::string>("otherTrackingCode", [](AnalyticsClient& c, const std::string& v) { c.settings.otherTrackingCode = v; })
        .property<std::string>("productName", [](AnalyticsClient& c, const std::string& v) { c.settings.productName = v; })
        .property<std::string>("bundleIdentifier", [](AnalyticsClient& c, const std::string& v) { c.settings.bundleIdentifier = v; })
        .property<std::string>("bundleVersion", [](AnalyticsClient& c, const std::string& v) { c.settings.bundleVersion = v; })
        .property<int>("dispatchPeriod", [](AnalyticsClient& c, const int& v) { c.settings.dispatchPeriod = v; })
        .property<int>("sampleFrequency", [](AnalyticsClient& c, const int& v) { c.settings.sampleFrequency = v; })
        .property<AnalyticsLogLevel>("logLevel", [](AnalyticsClient& c, const AnalyticsLogLevel& v) { c.settings.logLevel = v; })
        .property<bool>("anonymizeIP", [](AnalyticsClient& c, const bool& v) { c.settings.anonymizeIP = v; })
        .property<bool>("uncaughtExceptionReporting",
                        [](AnalyticsClient& c, const bool& v) { c.settings.uncaughtExceptionReporting = v; })
        .property<bool>("sendLaunchEvent", [](AnalyticsClient& c, const bool& v) { c.settings.sendLaunchEvent = v; })
        .property<bool>("dryRun", [](AnalyticsClient& c, const bool& v) { c.settings.dryRun = v; })
        .property<int>("sessionTimeout", [](AnalyticsClient& c, const int& v) { c.settings.sessionTimeout = v; })
        .field("collector", &AnalyticsClient::collector);
}

// Chosen at compile time. __APPLE__ is also defined on macOS, which therefore takes the last
// branch.
const std::string& AnalyticsClient::trackingCode() const {
#if defined(__ANDROID__)
    return settings.androidTrackingCode;
#elif defined(__APPLE__) && TARGET_OS_IPHONE
    return settings.iosTrackingCode;
#else
    return settings.otherTrackingCode;
#endif
}

bool AnalyticsClient::sampled() const {
    // Buckets run from 0 to 99, so 25 admits buckets 0 to 24, 100 admits every installation and 0
    // none.
    const int frequency = std::clamp(settings.sampleFrequency, 0, 100);
    return static_cast<int>(bucketOf(clientId_)) < frequency;
}

std::filesystem::path AnalyticsClient::recordFile() const {
    const std::filesystem::path& dir = engine().application().dataDirectory();
    // Without this test an empty directory would give a relative path, and the record would land
    // in the working directory.
    return dir.empty() ? std::filesystem::path() : dir / kRecordFileName;
}

void AnalyticsClient::onCreate() {
    // The installation's client id lives in the plain store (it is no secret), so that sampling
    // picks the same installations on every start; clearing the stores starts a new one.
    Stores* stores = engine().service<Stores>();
    if (stores) clientId_ = stores->prefs().getText(kClientIdKey, "");
    // Covers a missing store, a first start and a malformed stored value alike. Without a store
    // the new id lasts for this run only.
    if (!InstallAdvertisingId::isWellFormed(clientId_)) {
        auto made = InstallAdvertisingId::generate();
        // If the random source fails, the id stays empty and is not stored, so the next start
        // tries again.
        clientId_ = made ? *made : std::string();
        if (stores && !clientId_.empty()) stores->prefs().setText(kClientIdKey, clientId_);
    }
}

void AnalyticsClient::onStart() {
    lastDispatch_ = engine().time().realTime;
    if (settings.sendLaunchEvent) logEvent("Application", "Launch");
}

void AnalyticsClient::onFrame() {
    // While nothing waits, lastDispatch_ stays as it is, so the first hit after a quiet spell
    // longer than the period goes out at the next frame check.
    if (settings.dispatchPeriod <= 0 || pending_.empty()) return;
    if (engine().time().realTime - lastDispatch_ >= settings.dispatchPeriod) dispatch();
}

void AnalyticsClient::onApplicationPause(bool paused) {
    const double now = engine().time().realTime;
    if (paused) {
        pausedAt_ = now;
        // A paused application may be ended without onDestroy, so the waiting hits are handed over
        // now.
        dispatch();
        return;
    }
    // A negative pausedAt_ means no pause is open, so a resume without a pause changes nothing.
    // With the default timeout, exactly 1800 seconds away continues the session.
    if (pausedAt_ >= 0 && now - pausedAt_ > settings.sessionTimeout) sessionStarts_ = true;
    pausedAt_ = -1;
}

void AnalyticsClient::onDestroy() {
    // Must come before the reset: it may create the writer and submits the last hits to it.
    dispatch();
    writer_.reset();  // finishes the last write
}

void AnalyticsClient::logEvent(const std::string& category, const std::string& action, const std::string& label,
                               std::int64_t value) {
    if (category.empty() || action.empty()) return;
    nlohmann::json f = {{"ec", hitText(category)}, {"ea", hitText(action)}};
    if (!label.empty()) f["el"] = hitText(label);
    // Zero is also the default argument, so an explicit value of 0 is left out like a missing one.
    if (value != 0) f["ev"] = value;
    add("event", std::move(f));
}

void AnalyticsClient::logException(const std::string& description, bool fatal) {
    // Unlike an event with empty fields, an exception with an empty description still makes a hit.
    nlohmann::json f = {{"exd", hitText(description)}, {"exf", fatal ? 1 : 0}};
    add("exception", std::move(f));
}

void AnalyticsClient::reportUncaughtException(const std::string& description) {
    if (settings.uncaughtExceptionReporting) logException(description, true);
}

void AnalyticsClient::add(std::string type, engine::Json hit) {
    // Leaving before anything else keeps sessionStarts_ set, so an unsampled hit does not use up
    // the session's start mark.
    if (!sampled()) return;
    hit["t"] = std::move(type);
    hit["tid"] = hitText(trackingCode());
    hit["cid"] = clientId_;
    if (!settings.productName.empty()) hit["an"] = hitText(settings.productName);
    if (!settings.bundleIdentifier.empty()) hit["aid"] = hitText(settings.bundleIdentifier);
    if (!settings.bundleVersion.empty()) hit["av"] = hitText(settings.bundleVersion);
    if (settings.anonymizeIP) hit["aip"] = 1;
    if (sessionStarts_) {
        hit["sc"] = "start";
        sessionStarts_ = false;
    }
    hit["time"] = engine().time().realTime;  // real seconds since the start, when the hit was made
    if (logs(AnalyticsLogLevel::VERBOSE)) engine::logInfo("Analytics: hit " + hit.dump());
    // Stored as text, so later changes to the settings do not alter waiting hits. dump() throws on
    // malformed UTF-8, which is why the texts go through hitText first.
    pending_.push_back(hit.dump());
    // The new hit is already in, so the 501st pushes out the oldest.
    if (pending_.size() > kMaxPendingHits) {
        pending_.pop_front();
        ++dropped_;
    }
}

void AnalyticsClient::dispatch() {
    // Set even when nothing waits, so a call from outside also restarts the period.
    lastDispatch_ = engine().time().realTime;
    if (pending_.empty()) return;
    const char* reason = settings.dryRun ? "dryRun" : collector.empty() ? "no collector" : "no sender in this build";
    if (!settings.dryRun && !collector.empty() && !warnedNoSender_ && logs(AnalyticsLogLevel::WARNING)) {
        engine::logWarning("Analytics: this build sends to no collector; the hits are recorded in the data directory");
        warnedNoSender_ = true;
    }
    const std::size_t count = pending_.size();
    // Counts the hits that later fall out of recorded_ too: after 250 hits the record says 250 but
    // lists the newest 200.
    recordedTotal_ += count;
    for (std::string& hit : pending_) {
        recorded_.push_back(std::move(hit));
        if (recorded_.size() > kMaxRecordedHits) recorded_.pop_front();
    }
    pending_.clear();
    const std::filesystem::path file = recordFile();
    // Without a data directory the hits have still left the queue and are kept in memory only.
    if (file.empty()) return;
    // The hits are JSON already: the snapshot is a join, and the writer thread does the disk.
    std::string text = "{\"format\":\"drivesim-analytics-record\",\"version\":1,\"reason\":\"";
    text += reason;
    // The collector is free text, so the JSON library quotes and escapes it; `reason` is one of
    // three fixed strings and needs no escaping.
    text += "\",\"collector\":" + nlohmann::json(hitText(collector)).dump();
    text += ",\"hitsRecorded\":" + std::to_string(recordedTotal_) + ",\"hitsDropped\":" + std::to_string(dropped_);
    text += ",\"hits\":[";
    for (std::size_t i = 0; i < recorded_.size(); ++i) {
        if (i) text += ',';
        text += recorded_[i];
    }
    text += "]}\n";
    if (!writer_) writer_ = std::make_unique<SnapshotWriter>(file, "the analytics record");
    // Each submission is the complete record, not an addition to the last one.
    writer_->submit(std::move(text));
    if (logs(AnalyticsLogLevel::INFO)) {
        engine::logInfo("Analytics: " + std::to_string(count) + " hits recorded (" + reason + ") in " + file.string());
    }
}

void AnalyticsClient::flushRecord() {
    // Waits only for what dispatch has submitted; hits still in pending_ are not included, and
    // without a writer there is nothing to wait for.
    if (writer_) (void)writer_->flush();
}

}  // namespace services
