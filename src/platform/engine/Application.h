#pragma once
// Application services: quitting, opening links, the data directory, pause and focus.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

/// Opens a link outside the game. The window front end starts the desktop's opener directly
/// (argument vector, no shell); headless and tests record the request.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool open(const std::string& url) = 0;
};

/// Keeps every link it is asked to open.
class RecordingUrlOpener final : public UrlOpener {
public:
    bool open(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

/// Starts `xdg-open URL` with fork/exec: the link is one argument, never parsed by a shell.
class DesktopUrlOpener final : public UrlOpener {
public:
    bool open(const std::string& url) override;
};

class Application {
public:
    Application();

    /// Asks the engine to stop after the current frame.
    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    /// Opens `url` when its scheme is allowed (http, https, market, mailto by default) and it holds
    /// no control characters. Returns false, with a warning, for anything else.
    bool openUrl(std::string_view url);
    void setUrlOpener(std::shared_ptr<UrlOpener> opener) { opener_ = std::move(opener); }
    void setAllowedSchemes(std::vector<std::string> schemes) { schemes_ = std::move(schemes); }
    /// The scheme of a URL, lower-cased ("https" of "HTTPS://x"); empty when it has none.
    static std::string schemeOf(std::string_view url);

    bool isDevelopmentBuild() const { return developmentBuild_; }
    void setDevelopmentBuild(bool value) { developmentBuild_ = value; }

    /// Where stores and logs live; set by the game when it opens its stores (empty until then).
    const std::filesystem::path& dataDirectory() const { return dataDirectory_; }
    void setDataDirectory(std::filesystem::path path) { dataDirectory_ = std::move(path); }

    /// Seconds of inactivity before the screen may dim; -1 keeps it on. The front end honours it.
    int screenSleepTimeout() const { return screenSleepTimeout_; }
    void setScreenSleepTimeout(int seconds) { screenSleepTimeout_ = seconds; }
    static constexpr int kNeverSleep = -1;

    /// The screen (window) size in pixels; the front end sets it, headless runs keep 1280 × 720.
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    void setScreenSize(int width, int height) {
        screenWidth_ = width > 0 ? width : 1;
        screenHeight_ = height > 0 ? height : 1;
    }

    /// Pixels along each edge of the screen that a notch, rounded corners or the system's bars
    /// may cover: left, bottom, right, top. The front end sets them (0 on a desktop window);
    /// widgets that ask for the safe area keep out of them (docs/ui.md).
    glm::vec4 safeAreaInsets() const { return safeAreaInsets_; }
    void setSafeAreaInsets(glm::vec4 insets) { safeAreaInsets_ = glm::max(insets, glm::vec4(0.0f)); }

    bool isPaused() const { return paused_; }
    bool isFocused() const { return focused_; }

    /// The application's bundle id, as store links use it.
    std::string bundleId = "com.drivesim.game";
    std::string version = "0.1.0";

private:
    friend class Engine;
    bool quitRequested_ = false;
    bool developmentBuild_ = false;
    bool paused_ = false;
    bool focused_ = true;
    int screenSleepTimeout_ = 0;
    int screenWidth_ = 1280;
    int screenHeight_ = 720;
    glm::vec4 safeAreaInsets_{0.0f};
    std::filesystem::path dataDirectory_;
    std::vector<std::string> schemes_{"http", "https", "market", "mailto"};
    std::shared_ptr<UrlOpener> opener_;
};

}  // namespace engine
