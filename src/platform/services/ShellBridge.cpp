#include "platform/services/ShellBridge.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace services {

namespace {
bool isVideoRequest(const std::string& method) { return method == "ADShowVideo" || method == "TestADShowVideo"; }
}  // namespace

ShellBridge::ShellBridge(std::unique_ptr<NativeShell> shell, Factory fallback)
    : shell_(shell ? std::move(shell) : std::make_unique<NullShell>()), fallback_(std::move(fallback)) {}

ShellBridge* ShellBridge::of(const engine::Engine& engine) { return engine.service<ShellBridge>(); }

ShellBridge& ShellBridge::install(engine::Engine& engine, std::shared_ptr<ShellBridge> bridge) {
    ShellBridge& raw = *bridge;
    engine.provide(std::move(bridge));
    engine::Engine* e = &engine;
    engine.addEndOfFrameHook([e, &raw] {
        const engine::Application& app = e->application();
        raw.update(e->time().unscaledDelta, !app.isPaused() && app.isFocused());
    });
    return raw;
}

void ShellBridge::call(ShellCall call) {
    if (call.method == "onChannelInfo") ++channelRequestsOpen_;
    if (isVideoRequest(call.method)) videoOpen_ = true;
    if (calls_.size() >= kMaxKeptCalls) {
        calls_.pop_front();
        ++droppedCalls_;
    }
    calls_.push_back(call);
    shell_->call(call);
}

void ShellBridge::track(const ShellMessage& message) {
    if (message.method == "callChannel" && channelRequestsOpen_ > 0) --channelRequestsOpen_;
    if (message.method == "callFail" || (message.method == "callMsg" && !message.argument.empty())) videoOpen_ = false;
}

void ShellBridge::deliver(const ShellMessage& message) {
    track(message);
    if (observer_) observer_(message);
    if (!receiver_) {
        // Said once for a run of them: a shell that floods before the receiver is there would
        // otherwise write a warning a callback.
        if (unheard_++ == 0) engine::logWarning("The native shell called " + message.method + ", but no receiver is there to hear it");
        return;
    }
    if (unheard_ > 1) {
        engine::logWarning(std::to_string(unheard_ - 1) + " more callbacks of the native shell came while no receiver was there; "
                           "they were dropped");
    }
    unheard_ = 0;
    ++delivered_;
    // A copy: the receiver may replace itself while it runs.
    const Receiver receiver = receiver_;
    receiver(message);
}

void ShellBridge::update(double realDelta, bool active) {
    incoming_.clear();
    shell_->update(realDelta, active, kMaxCallbacksPerFrame, incoming_);
    // Moved out first: a receiver that calls the shell (a handler asking for the next ad) may
    // make the shell fill a list of its own, never this one while it is walked.
    std::vector<ShellMessage> batch;
    batch.swap(incoming_);
    for (const ShellMessage& message : batch) deliver(message);
    if (!shell_->alive()) fallBack();
}

void ShellBridge::fallBack() {
    const std::string reason = shell_->goneReason();
    const std::string from(shell_->kind());
    shell_ = fallback_ ? fallback_() : nullptr;
    if (!shell_) shell_ = std::make_unique<NullShell>();
    fellBack_ = true;
    engine::logError("The " + from + " native shell has gone (" + reason + "); the " + std::string(shell_->kind()) +
                     " shell answers from now on");
    const int channelRequests = channelRequestsOpen_;
    channelRequestsOpen_ = 0;
    for (int i = 0; i < channelRequests; ++i) call(ShellCall{"onChannelInfo", std::string()});
    if (videoOpen_) deliver(ShellMessage{"callFail", kShellGoneText, {}});
}

}  // namespace services
