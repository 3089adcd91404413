/*
 * Receives the native shell's callbacks and passes them on inside the game. The bridge hands each
 * message to receive(), which picks a method by name. Answers to requests go to handlers that
 * ClientIdeSystem stored beforehand in Action, ActionCh and ActionAb; ad content and hide commands
 * go to whichever ad canvas is found at that moment. The channel fields keep the last
 * configuration between messages, so a later request can be answered from them.
 */
#include "publisher/ClientIdeMessage.h"

#include <nlohmann/json.hpp>

#include "platform/engine/JsonFile.h"
#include "platform/engine/Log.h"
#include "platform/services/ShellBridge.h"
#include "publisher/ADCanvasIconInfo.h"
#include "publisher/ADCanvasInfo.h"
#include "publisher/ClientIde.h"
#include "publisher/ClientIdeSystem.h"
#include "publisher/MyADManager.h"
#include "publisher/VluNaviteAdData.h"

using Json = nlohmann::json;

namespace {

/// A JSON object from the shell, or nothing: the text is bounded in size and depth before it is
/// parsed, so a hostile message costs no more than a small one.
std::optional<Json> parseShellObject(const std::string& text, std::size_t maxBytes, int maxDepth) {
    // The size test comes first, so the nesting scan never runs over an oversized text. A text of
    // exactly maxBytes still passes.
    if (text.size() > maxBytes || engine::jsonNestingDepth(text, maxDepth) > maxDepth) return std::nullopt;
    // The false turns exceptions off: malformed text comes back as a discarded value, tested
    // below.
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    return doc;
}

}  // namespace

void ClientIdeMessage::describe(engine::ComponentType<ClientIdeMessage>& type) {
    type.field("global", &ClientIdeMessage::global)
        .field("showAdView", &ClientIdeMessage::showAdView)
        .field("showAdIconView", &ClientIdeMessage::showAdIconView);
}

void ClientIdeMessage::resetChannelFields() {
    initChannel = Channel::Null;
    mail.clear();
    showMail = moreGames = ysclBtn = showAdIcon = showLogout = showExit = false;
    platform = Platform::Null;
}

void ClientIdeMessage::onEnable() {
    if (Instance() != this) return;  // a second receiver is on its way out
    if (services::ShellBridge* bridge = services::ShellBridge::of(engine())) {
        // The bridge's callback holds a Ref instead of a bare pointer, so a message that outlives
        // this component is ignored.
        bridge->setReceiver([ref = engine::Ref<ClientIdeMessage>(this)](const services::ShellMessage& message) {
            if (ClientIdeMessage* self = ref.get()) self->receive(message);
        });
    }
    sceneLoadedListener_ = engine().scenes().addLoadedListener([](const engine::Scene& scene, engine::LoadMode mode) {
        MyADManager::Instance()->AtferSceneLoad(scene, mode);
    });
}

void ClientIdeMessage::onDisable() {
    // Zero means no listener was added, as for a second receiver that onEnable turned away.
    if (sceneLoadedListener_ != 0) {
        engine().scenes().removeLoadedListener(sceneLoadedListener_);
        sceneLoadedListener_ = 0;
    }
    // A second receiver being disabled must not disconnect the one that is in use.
    if (Instance() != this) return;
    if (services::ShellBridge* bridge = services::ShellBridge::of(engine())) bridge->clearReceiver();
}

void ClientIdeMessage::onStart() {
    // The reset precedes Ready, so a configuration sent in answer to it is not wiped. It also
    // overrides channel values set in the scene.
    resetChannelFields();
    ClientIdeSystem::Control(ClientIde::Ready);
}

// Names must match exactly. Only callAbPath reads the message's list; the other methods take its
// text or nothing. True means the name was known, not that the method had any effect.
bool ClientIdeMessage::receive(const services::ShellMessage& message) {
    const std::string& m = message.method;
    if (m == "callMsg") {
        callMsg(message.argument);
    } else if (m == "callFail") {
        callFail(message.argument);
    } else if (m == "callChannel") {
        callChannel(message.argument);
    } else if (m == "callAbPath") {
        callAbPath(message.list);
    } else if (m == "callNaviteData") {
        callNaviteData(message.argument);
    } else if (m == "callIconNaviteData") {
        callIconNaviteData(message.argument);
    } else if (m == "IconSetActive") {
        IconSetActive(message.argument);
    } else if (m == "hideNavite") {
        hideNavite();
    } else if (m == "hideIconNavite") {
        hideIconNavite();
    } else {
        engine::logWarning("ClientIdeMessage has no method " + m + " for the native shell to call", &entity());
        return false;
    }
    return true;
}

void ClientIdeMessage::callMsg(const std::string& text) {
    engine::logInfo("接收成功");
    if (text.empty() || !Action) return;  // an empty answer leaves the video pending
    // Cleared before the call: a handler that asks for the next video sets a new one.
    auto handler = std::move(Action);
    Action = nullptr;
    handler(true);
}

void ClientIdeMessage::callFail(const std::string& text) {
    engine::logInfo("err：" + text);
    if (!Action) return;
    // Moved out and cleared before the call, as in callMsg, so a request made inside the handler
    // survives. Unlike there, an empty text still reports the failure.
    auto handler = std::move(Action);
    Action = nullptr;
    handler(false);
}

void ClientIdeMessage::callChannel(const std::string& json) {
    // An empty text changes no field but still answers the oldest request, with the values held
    // now.
    if (json.empty()) {
        engine::logInfo("使用默认参数");
    } else {
        const std::optional<Json> doc = parseShellObject(json, kMaxChannelBytes, kMaxChannelDepth);
        if (!doc) {
            engine::logWarning("The channel configuration is not a JSON object of at most " + std::to_string(kMaxChannelBytes) +
                               " bytes; nothing changes");
            return;
        }
        // Key by key, in this order; a bad value stops here: the keys before it keep their new
        // values, the later ones and the pending request are left as they are.
        auto stop = [](const char* key) {
            engine::logWarning(std::string("The channel configuration's \"") + key + "\" is not valid; the rest of it is ignored");
        };
        // Passes a missing key to apply as an empty view with present false, so each key chooses
        // its own default. A value that is not a string returns false without calling apply.
        auto text = [&](const char* key, auto&& apply) {
            const auto it = doc->find(key);
            if (it == doc->end()) return apply(std::string_view{}, false);
            if (!it->is_string()) return false;
            return apply(std::string_view(it->get_ref<const std::string&>()), true);
        };
        // A missing flag becomes false instead of keeping its earlier value: after {"mail":"a"}
        // all six flags are off. A number or a string such as "true" is refused.
        auto flag = [&](const char* key, bool& field) {
            const auto it = doc->find(key);
            if (it == doc->end()) {
                field = false;
                return true;
            }
            if (!it->is_boolean()) return false;
            field = it->get<bool>();
            return true;
        };
        if (!text("channelName", [&](std::string_view name, bool present) {
                // A missing name means Null, while an unknown one yields no value, leaves
                // initChannel alone and stops the reading.
                const auto value = present ? engine::enumFromName<Channel>(name) : std::optional<Channel>(Channel::Null);
                if (value) initChannel = *value;
                return value.has_value();
            })) {
            return stop("channelName");
        }
        if (!text("mail", [&](std::string_view value, bool) {
                mail = std::string(value);
                return true;
            })) {
            return stop("mail");
        }
        // The table's order decides what a bad value leaves behind: if showAdIcon is a number, the
        // three flags before it are already new, while showExit, showLogout and platform stay old.
        const std::pair<const char*, bool*> flags[] = {{"moreGames", &moreGames},   {"ysclBtn", &ysclBtn},
                                                       {"showMail", &showMail},     {"showAdIcon", &showAdIcon},
                                                       {"showExit", &showExit},     {"showLogout", &showLogout}};
        for (const auto& [key, field] : flags) {
            if (!flag(key, *field)) return stop(key);
        }
        if (!text("platform", [&](std::string_view name, bool present) {
                const auto value = present ? engine::enumFromName<Platform>(name) : std::optional<Platform>(Platform::Null);
                if (value) platform = *value;
                return value.has_value();
            })) {
            return stop("platform");
        }
    }
    // Each message answers one request, oldest first, so two waiting requests need two messages. A
    // configuration nobody asked for still updates the fields above.
    if (ActionCh.empty()) return;
    auto handler = std::move(ActionCh.front());
    // Popped before the call, so a handler that asks again joins the end of the queue and is not
    // removed in its own place.
    ActionCh.pop_front();
    if (handler) handler(ChannelObj(initChannel, platform, mail, moreGames, ysclBtn, showMail, showAdIcon, showLogout, showExit));
}

void ClientIdeMessage::callAbPath(const std::vector<std::string>& paths) {
    if (!ActionAb) return;
    // Taken out before the call, so the handler may store a new request.
    auto handler = std::move(ActionAb);
    ActionAb = nullptr;
    handler(paths);
}

// Native-ad content goes to the canvas loaded now; without one it is dropped with a message.
void ClientIdeMessage::callNaviteData(const std::string& json) {
    engine::logInfo("接受到调用命令================>");
    // Parsed before the canvas is looked up, so bad content is reported as such even in a scene
    // without a canvas.
    const std::optional<VluNaviteAdData> data = VluNaviteAdData::Parse(json);
    if (!data) {
        engine::logInfo("原生加载失败");
        return;
    }
    ADCanvasInfo* canvas = engine().findComponent<ADCanvasInfo>();
    if (!canvas) {
        engine::logInfo("请添加广告预制体");
        return;
    }
    canvas->showNativeAD(*data);
}

void ClientIdeMessage::callIconNaviteData(const std::string& json) {
    const std::optional<VluNaviteAdData> data = VluNaviteAdData::Parse(json);
    if (!data) {
        engine::logInfo("原生ICON加载失败");
        return;
    }
    ADCanvasIconInfo* canvas = engine().findComponent<ADCanvasIconInfo>();
    if (!canvas) {
        engine::logInfo("请添加广告预制体");
        return;
    }
    canvas->showNativeAD(*data);
}

void ClientIdeMessage::IconSetActive(const std::string& text) {
    // Only the exact text "true" passes true; "True", "1" and an empty text pass false. Without an
    // icon canvas the message is dropped unlogged.
    if (ADCanvasIconInfo* canvas = engine().findComponent<ADCanvasIconInfo>()) canvas->setIconShow(text == "true");
}

void ClientIdeMessage::hideNavite() {
    // The canvas closes without reporting back, since the shell itself asked for it.
    if (ADCanvasInfo* canvas = engine().findComponent<ADCanvasInfo>()) {
        canvas->onCallNativeClose();
    } else {
        engine::logInfo("请添加广告预制体");
    }
}

void ClientIdeMessage::hideIconNavite() {
    if (ADCanvasIconInfo* canvas = engine().findComponent<ADCanvasIconInfo>()) {
        canvas->onCallNativeClose();
    } else {
        engine::logInfo("请添加ICON广告预制体");
    }
}
