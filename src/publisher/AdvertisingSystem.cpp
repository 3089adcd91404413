/*
 * Forwards ad and menu requests to the native shell by method name, writing a log line before each
 * call. The functions keep no state and return nothing, so a caller learns no outcome here.
 */
#include "publisher/AdvertisingSystem.h"

#include <optional>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/services/ShellBridge.h"

namespace {

// An omitted argument travels as nullopt, which the shell call can tell apart from an empty
// string. With no current engine or no bridge the call is dropped silently.
void callActivity(const std::string& method, std::optional<std::string> argument = std::nullopt) {
    engine::Engine* e = engine::Engine::current();
    if (services::ShellBridge* bridge = e ? services::ShellBridge::of(*e) : nullptr) {
        bridge->call(services::ShellCall{method, std::move(argument)});
    }
}

// The name is logged even when no shell is there to take the call.
void logAndCall(const std::string& method) {
    engine::logInfo(method);
    callActivity(method);
}

}  // namespace

void AdvertisingSystem::ADShowTable() { logAndCall("ADShowTable"); }
void AdvertisingSystem::ADShowSceneNative() { logAndCall("ADShowSceneNative"); }
void AdvertisingSystem::ADShowNative() { logAndCall("ADShowNative"); }
void AdvertisingSystem::ADShowPop() { logAndCall("ADShowPop"); }
void AdvertisingSystem::ADShowQuit() { logAndCall("ADShowQuit"); }
void AdvertisingSystem::ADShowMobileType() { logAndCall("ADShowMobileType"); }
void AdvertisingSystem::ADYinSiZhengCe() { logAndCall("ADYinSiZhengCe"); }
void AdvertisingSystem::ADLogout() { logAndCall("ADLogout"); }

void AdvertisingSystem::ADShowMoreExciting() {
    engine::logInfo("ADShowMoreExciting");
    callActivity("ADMoreExciting");
}

void AdvertisingSystem::ADShowAward(const std::string& award) {
    engine::logInfo("ADShowAward:" + award);
    callActivity("ADShowAward", award);
}
