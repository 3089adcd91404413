#pragma once
// The receiver the native shell calls back, by method name with one text argument: the outcome
// of a rewarded video, the channel configuration, content-bundle paths and native-ad content.
// One instance, kept across scene loads; the shell's callbacks reach it on the main thread at the
// end of a frame (platform/services/ShellBridge.h).

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/MonoSingleton.h"
#include "platform/engine/CallbackList.h"
#include "platform/engine/FieldCodec.h"
#include "publisher/ChannelObj.h"

namespace services {
struct ShellMessage;
}

class ClientIdeMessage : public MonoSingleton<ClientIdeMessage> {
public:
    static void describe(engine::ComponentType<ClientIdeMessage>& type);  ///< the scene values below

    /// Largest channel-configuration text read; longer ones change nothing.
    static constexpr std::size_t kMaxChannelBytes = 64 * 1024;
    /// Deepest nesting of a channel-configuration text (it is one flat object).
    static constexpr int kMaxChannelDepth = 8;

    std::function<void(bool)> Action;  ///< the pending rewarded-video handler, or none
    std::deque<std::function<void(const ChannelObj&)>> ActionCh;  ///< pending channel requests, oldest first
    std::function<void(const std::vector<std::string>&)> ActionAb;  ///< the pending bundle-paths request, or none

    Channel initChannel = Channel::Null;  ///< last channel configuration
    std::string mail;
    bool showMail = false;
    bool moreGames = false;
    bool ysclBtn = false;
    bool showAdIcon = false;
    bool showLogout = false;
    bool showExit = false;
    bool showAdView = false;      ///< scene value; the bridge leaves it alone
    bool showAdIconView = false;  ///< scene value; the bridge leaves it alone
    Platform platform = Platform::Null;

    // ----- the methods the native shell calls -----
    void callMsg(const std::string& text);
    void callFail(const std::string& text);
    void callChannel(const std::string& json);
    void callAbPath(const std::vector<std::string>& paths);
    void callNaviteData(const std::string& json);
    void callIconNaviteData(const std::string& json);
    void IconSetActive(const std::string& text);
    void hideNavite();
    void hideIconNavite();

    /// Calls the method a callback names; false (with a warning) when the receiver has none.
    bool receive(const services::ShellMessage& message);

    void onEnable() override;
    void onStart() override;
    void onDisable() override;

private:
    void resetChannelFields();
    engine::CallbackId sceneLoadedListener_ = 0;
};
