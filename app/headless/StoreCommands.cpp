/*
 * Parses the write-stores script command and carries it out. The parser checks the words of the
 * line and builds a step, which writes one tick per run, the same number to both stores and to a
 * notification's title, and answers Wait until its count is used up. The parser's bounds are what
 * keep the step's counter from overflowing, so the two have to change together.
 */
#include "headless/StoreCommands.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/services/LocalNotificationService.h"
#include "platform/services/Stores.h"

using engine::makeError;
using engine::Result;
using Status = ScriptStep::Status;
using Outcome = ScriptStep::Outcome;

namespace {

constexpr const char* kTickKey = "StoreTick";
constexpr int kTickNotificationId = 90;
constexpr int kAWeekInMinutes = 7 * 24 * 60;

class WriteStores final : public ScriptStep {
public:
    WriteStores(std::int32_t from, std::int32_t count) : next_(from), left_(count) {}
    Outcome run(ScriptContext& ctx) override {
        // A COUNT of 0 ends here, before the stores are even looked for.
        if (left_ == 0) return {};
        auto* stores = ctx.engine.service<services::Stores>();
        if (!stores) return {Status::Failed, "write-stores: the game has no stores"};
        stores->prefs().setInt(kTickKey, next_);
        stores->protectedPrefs().setInt(kTickKey, next_);
        // Missing stores fail the step, but a missing notification service only skips this part.
        if (auto* notifications = ctx.engine.service<services::LocalNotificationService>()) {
            services::LocalNotification tick;
            tick.id = kTickNotificationId;
            tick.title = "Store tick " + std::to_string(next_);
            notifications->schedule(tick, kAWeekInMinutes);
        }
        ++next_;
        --left_;
        return {left_ == 0 ? Status::Done : Status::Wait, {}};
    }

private:
    std::int32_t next_;
    std::int32_t left_;
};

Result<std::int32_t> wholeNumber(const std::string& word, double low, double high) {
    auto value = parseScriptNumber(word);
    if (!value) return makeError("write-stores: " + value.error().message);
    // NaN fails the first test because it differs from itself. The range has to be checked before
    // the cast below, which is undefined for a double outside int32.
    if (*value != std::floor(*value) || *value < low || *value > high) {
        return makeError("write-stores: " + word + " is not a whole number from " + std::to_string(static_cast<long long>(low)) +
                         " to " + std::to_string(static_cast<long long>(high)));
    }
    return static_cast<std::int32_t>(*value);
}

Result<std::unique_ptr<ScriptStep>> parseWriteStores(const ScriptLine& line) {
    if (line.words.size() != 3) return makeError("expected write-stores FROM COUNT");
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    auto from = wholeNumber(line.words[1], 0, kMax);
    if (!from) return from.error();
    // next_ is raised after the last write too, so FROM + COUNT must stay within int32: FROM
    // 2147483640 allows a COUNT of at most 7, which writes up to 2147483646 and leaves next_ at
    // 2147483647.
    auto count = wholeNumber(line.words[2], 0, kMax - *from);
    if (!count) return count.error();
    return std::unique_ptr<ScriptStep>(new WriteStores(*from, *count));
}

}  // namespace

void registerStoreCommands(ScriptCommands& commands) { commands.add("write-stores", parseWriteStores); }
