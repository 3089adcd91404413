#include "Window.h"

#include "AudioOutput.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <CLI/CLI.hpp>
#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "web/PageExit.h"
#include "web/PageInput.h"
#endif

#include "CliChecks.h"
#include "FrameOverlay.h"
#include "FrameStats.h"
#include "GameShell.h"
#include "GlApi.h"
#include "GlRenderer.h"
#include "QualitySetting.h"
#include "InputMapper.h"
#include "Screenshot.h"
#include "ShellScreenInput.h"
#include "TextureCache.h"
#include "UiRenderer.h"
#include "platform/engine/Log.h"
#include "platform/engine/RenderWorld.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/AdPlaceholderView.h"
#include "platform/render/ShellScreenView.h"
#include "platform/render/ToastStrip.h"
#include "platform/render/UiLayer.h"
#include "platform/render/UiToolkit.h"
#include "platform/render/WorldDrawList.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Toasts.h"
#include "platform/ui/UiResources.h"
#include "platform/ui/UiRoot.h"

namespace window {

void requestGlContext() {
#ifdef DRIVESIM_GLES
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
}

namespace {

#ifdef __EMSCRIPTEN__
extern "C" void* emscripten_webgl2_get_proc_address(const char* name);
/// Emscripten's general lookup matches WebGL 1's extension functions first (glGenQueries finds
/// the timer-query extension's); on the WebGL 2 context the front end draws with, its own come first.
void* glProcAddress(const char* name) {
    if (void* f = emscripten_webgl2_get_proc_address(name)) return f;
    return SDL_GL_GetProcAddress(name);
}
#else
void* glProcAddress(const char* name) { return SDL_GL_GetProcAddress(name); }
#endif

constexpr int kSuccess = exitstatus::kSuccess;
constexpr int kBadInput = exitstatus::kBadInput;
constexpr int kCannotStart = exitstatus::kCannotStart;
constexpr std::size_t kWarmUpFrames = 30;  ///< left out of the run's summary (shader and mesh uploads)

double cpuMilliseconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

/// The SDL window and its GL context; closes both and SDL itself on destruction.
class Display {
public:
    ~Display() {
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
    }
    /// Opens the window; on failure, the one-line reason.
    static engine::Result<std::unique_ptr<Display>> open(const WindowOptions& options) {
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            const std::string why = SDL_GetError();
            SDL_Quit();
            return engine::makeError("no display to open a window on (" + why + ")");
        }
        // Without a display SDL falls back to its off-screen driver, which draws to no screen; that
        // counts as no display unless it was asked for (SDL_VIDEODRIVER=offscreen, for screenshots
        // on a machine without X).
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        if ((driver == "offscreen" || driver == "dummy") && !(requested && *requested)) {
            SDL_Quit();
            return engine::makeError("no display to open a window on (only SDL's " + driver + " video driver is available)");
        }
        std::unique_ptr<Display> d(new Display());
        // Controllers are welcome but not needed.
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
        requestGlContext();
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        d->window_ = SDL_CreateWindow("drivesim", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.size.x, options.size.y, flags);
        if (!d->window_) return engine::makeError(std::string("no window can be opened (") + SDL_GetError() + ")");
        d->context_ = SDL_GL_CreateContext(d->window_);
        if (!d->context_) return engine::makeError(std::string("no OpenGL 3.3 context can be made (") + SDL_GetError() + ")");
        std::string missing;
        if (!gl::load(&glProcAddress, missing)) return engine::makeError("the OpenGL driver lacks " + missing);
        if (SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) != 0 && options.vsync) {
            engine::logWarning(std::string("vsync is not available: ") + SDL_GetError());
        }
        return d;
    }

    SDL_Window* window() const { return window_; }
    glm::ivec2 drawableSize() const {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        return {w, h};
    }
    glm::ivec2 windowSize() const {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        return {w, h};
    }

private:
    Display() = default;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

/// What draws: made after the context, released before it.
struct Renderers {
    std::unique_ptr<TextureCache> textures;
    std::unique_ptr<GlRenderer> scene;
    std::unique_ptr<UiRenderer> ui;
};

engine::Result<Renderers> makeRenderers(Game& game) {
    Renderers r;
    r.textures = std::make_unique<TextureCache>(game.engine().contentRoot());
    if (const ui::Font& font = ui::UiResources::of(game.engine()).font(""); font.isEstimate()) {
        return engine::makeError("the UI font " + font.path() + " cannot be read (scripts/setup installs fonts-dejavu-core)");
    }
    auto scene = GlRenderer::create(*r.textures);
    if (!scene) return engine::makeError(scene.error());
    r.scene = std::move(*scene);
    auto ui = UiRenderer::create(*r.textures, game.engine());
    if (!ui) return engine::makeError(ui.error());
    r.ui = std::move(*ui);
    return r;
}

}  // namespace

std::optional<glm::ivec2> parseSize(std::string_view text) {
    const auto x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    const auto number = [](std::string_view s) -> int {
        if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string_view::npos) return 0;
        return std::stoi(std::string(s));
    };
    const int w = number(text.substr(0, x)), h = number(text.substr(x + 1));
    if (w < 1 || h < 1 || w > 16384 || h > 16384) return std::nullopt;
    return glm::ivec2(w, h);
}

void addWindowOptions(CLI::App& cli, WindowOptions& options) {
    cli.add_flag("--fullscreen", options.fullscreen, "Fill the whole screen");
    cli.add_option_function<std::string>(
           "--size", [&options](const std::string& text) { options.size = parseSize(text).value_or(options.size); },
           "Window size WIDTHxHEIGHT (default 1280x720)")
        ->type_name("WxH")
        ->check(CLI::Validator([](std::string& text) { return parseSize(text) ? std::string() : "expected WIDTHxHEIGHT such as 1280x720"; },
                               ""));
    cli.add_option_function<std::string>(
           "--vsync", [&options](const std::string& v) { options.vsync = v == "on"; }, "Wait for the display's refresh: on (default) or off")
        ->check(CLI::IsMember({"on", "off"}));
    cli.add_option_function<std::string>(
           "--quality",
           [&options](const std::string& v) {
               options.quality = render::parseQuality(v);
               options.measureQuality = !options.quality;
           },
           "Shadows, anti-aliasing and draw distance: low, medium (the default) or high, stored for later runs; "
           "auto: from the frame rate of the first seconds, unless a level is stored")
        ->check(CLI::IsMember({"low", "medium", "high", "auto"}, CLI::ignore_case));
    auto* shot = cli.add_option_function<std::string>(
        "--screenshot", [&options](const std::string& file) { options.screenshot = file; },
        "Write a PNG of the window to FILE at the time --at gives, then quit")->type_name("FILE");
    cli.add_option("--at", options.screenshotAt, "Seconds after the start at which --screenshot is taken (default 0: the first frame)")
        ->type_name("SECONDS")
        ->check(cli_checks::finiteNumber(0.0))
        ->needs(shot);
}

namespace {

class ScreenshotStep final : public ScriptStep {
public:
    ScreenshotStep(std::filesystem::path file, std::shared_ptr<ScreenshotRequests> requests)
        : file_(std::move(file)), requests_(std::move(requests)) {}
    Outcome run(ScriptContext&) override {
        if (!asked_) {
            requests_->pending = file_;
            requests_->error.clear();
            asked_ = true;
            return {Status::Wait, {}};
        }
        if (requests_->pending) return {Status::Wait, {}};  // no frame drawn yet (a minimised window)
        if (!requests_->error.empty()) return {Status::Failed, requests_->error};
        return {};
    }

private:
    std::filesystem::path file_;
    std::shared_ptr<ScreenshotRequests> requests_;
    bool asked_ = false;
};

}  // namespace

void registerScreenshotCommand(ScriptCommands& commands, std::shared_ptr<ScreenshotRequests> requests) {
    commands.add("screenshot", [requests](const ScriptLine& line) -> engine::Result<std::unique_ptr<ScriptStep>> {
        if (line.words.size() != 2) return engine::makeError("expected screenshot FILE (a PNG file)");
        const std::string file = unquoteScriptWord(line.words[1]);
        if (file.empty()) return engine::makeError("expected screenshot FILE (a PNG file)");
        return std::unique_ptr<ScriptStep>(new ScreenshotStep(file, requests));
    });
}

namespace {

/// The layers of the game's cars, whose moving renderers get blob shadows at low quality.
std::uint32_t vehicleLayers(engine::Engine& engine) {
    std::uint32_t mask = 0;
    for (const char* name : {"PlayerCar", "CarBody", "TrafficCar"}) {
        if (auto layer = engine.project().layerIndex(name); layer && *layer >= 0 && *layer < 32) mask |= 1u << *layer;
    }
    return mask;
}

/// One run of the game in the window: the frame loop and what it keeps between frames.
class FrontEnd {
public:
    FrontEnd(const WindowOptions& options, const WindowHooks& hooks, Display& display, Game& game, Renderers& renderers,
             ScriptRun& run, ScreenshotRequests& shots)
        : options_(options), hooks_(hooks), display_(display), game_(game), engine_(game.engine()), renderers_(renderers),
          run_(run), shots_(shots), input_(engine_.input()), showOverlay_(options.overlay) {
        overlay_.vsync = options.vsync;
        // Without a level given or stored, the renderer's default, or what the first seconds'
        // frame rate says (measureQuality).
        const std::string renderer = rendererName();
        const bool software = render::isSoftwareRenderer(renderer);
        const bool chosen = qualityChosen(engine_, options.quality);
        const render::Quality quality = resolveQuality(engine_, options.quality, defaultQuality(software));
        if (options.measureQuality && !chosen) qualityRule_.emplace(quality);
        const render::QualitySettings settings = render::qualitySettings(quality);
        builder_.setQuality(settings);
        renderers_.scene->setQuality(settings);
        const std::uint32_t vehicles = vehicleLayers(engine_);
        builder_.setBlobShadowLayers(vehicles);
        // The road under a car, from the physics world: everything but the cars themselves.
        builder_.setGroundProbe([this, vehicles](glm::vec3 from, float down) -> std::optional<float> {
            const physics::PhysicsWorld* world = physics::findWorld(engine_);
            if (!world) return std::nullopt;
            auto hit = world->raycast(from, glm::vec3(0, -1, 0), down, ~vehicles);
            return hit ? std::optional<float>(hit->point.y) : std::nullopt;
        });
        overlay_.quality = quality;
        engine::logInfo("Drawing at " + engine::enumName(quality) + " quality on " +
                        (renderer.empty() ? std::string("an unnamed renderer") : renderer) + (software ? ", a software rasteriser" : "") +
                        (qualityRule_ ? "; the first seconds' frame rate may lower it" : ""));
    }

    /// The renderer's name as the driver gives it; in the browser, the one behind WebGL where the
    /// browser tells it (WebGL itself names every renderer "WebKit WebGL").
    std::string rendererName() const {
        std::string name = renderers_.scene->glRenderer();
#ifdef __EMSCRIPTEN__
        const std::string unmasked = web::unmaskedRenderer();
        if (!unmasked.empty()) name = unmasked + " (through " + (name.empty() ? std::string("WebGL") : name) + ")";
#endif
        return name;
    }

    /// Feeds the quality rule a frame of driving; draws at the level it picks once it has measured.
    void measureQuality(double dt) {
        if (!qualityRule_ || !qualityRule_->measuring() || !playerCarInWorld(engine_)) return;
        const auto level = qualityRule_->addFrame(dt);
        if (qualityRule_->measuring()) return;
        char fps[32];
        std::snprintf(fps, sizeof fps, "%.1f", qualityRule_->medianFps());
        if (!level) {
            engine::logInfo(std::string("The first seconds of driving ran at a median of ") + fps + " frames a second: drawing on at " +
                            engine::enumName(qualityRule_->level()) + " quality");
            return;
        }
        const render::QualitySettings settings = render::qualitySettings(*level);
        builder_.setQuality(settings);
        renderers_.scene->setQuality(settings);
        overlay_.quality = *level;
        engine::logInfo(std::string("The first seconds of driving ran at a median of ") + fps + " frames a second: drawing at " +
                        engine::enumName(*level) + " quality from now on");
    }

    /// Runs frames until the game quits, the window closes, the screenshot is written or the run
    /// ends (its script, its limits). An exception from the game ends the run as a crash, with the
    /// report still written.
    int run() {
        while (guardedFrame()) {
        }
        return finish();
    }

    /// One turn of the frame loop: false once the run ends. The browser build calls it from the
    /// page's animation frames, as it may not loop itself.
    bool frame() {
        const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
        const bool first = !started_;
        started_ = true;
        if (!pollEvents()) {
            run_.end("the window closing");
            return false;
        }
        if (!run_.beforeFrame()) return false;
        const Uint64 now = SDL_GetPerformanceCounter();
        const double dt = first ? 1.0 / 60.0 : static_cast<double>(now - previous_) / frequency;
        previous_ = now;
        if (!first) {
            stats_.add(dt);
            measureQuality(dt);
        }
        const auto stepped = std::chrono::steady_clock::now();
        step(dt);
        stepMs_ = millisecondsSince(stepped);
        if (SDL_GetWindowFlags(display_.window()) & SDL_WINDOW_MINIMIZED) {
            SDL_Delay(50);
            return true;
        }
        draw();
        logFrame(dt);
        if (hooks_.afterFrame) hooks_.afterFrame(game_);
        takeScriptScreenshot();
        takeScreenshotWhenDue();
        SDL_GL_SwapWindow(display_.window());
        if (!running_) {
            run_.end("the screenshot");
            return false;
        }
        return true;
    }

    /// After the last frame: the run's end (its report written), the summary; the exit status.
    int finish() {
        const int scripted = run_.finish();
        printSummary();
        if (!run_.failure().empty()) {
            std::fprintf(stderr, "drivesim: %s%s\n", scripted == exitstatus::kCrashed ? "" : "FAILED: ", run_.failure().c_str());
        }
        return scripted != kSuccess ? scripted : status_;
    }

    /// Runs one frame as run() does: an exception ends the run as a crash. False once it ended.
    bool guardedFrame() {
        try {
            return frame();
        } catch (const std::exception& e) {
            run_.fail(exitstatus::kCrashed, std::string("crashed: ") + e.what());
        } catch (...) {
            run_.fail(exitstatus::kCrashed, "crashed: an unknown exception");
        }
        return false;
    }

private:
    /// DRIVESIM_FRAME_LOG=FILE: one tab-separated line per frame (its time, the game's and the
    /// draw's parts of it, what was drawn and what was uploaded), to find where slow frames come
    /// from: a zone streaming in, static chunks rebuilt, meshes or textures uploaded.
    void logFrame(double dt) {
        if (!frameLog_) {
            if (frameLogTried_) return;
            frameLogTried_ = true;
            const char* path = std::getenv("DRIVESIM_FRAME_LOG");
            if (!path || !*path) return;
            frameLog_.reset(std::fopen(path, "w"));
            if (!frameLog_) {
                engine::logWarning(std::string("The frame log \"") + path + "\" cannot be written");
                return;
            }
            std::fprintf(frameLog_.get(), "frame\ttime_s\tframe_ms\tgame_ms\tdraw_list_ms\trender_ms\tdraws\ttriangles\tshadow_draws\t"
                                          "chunks\tchunk_rebuilds\tmesh_uploads\ttextures\n");
        }
        const RenderStats& drawn = renderers_.scene->stats();
        std::fprintf(frameLog_.get(), "%lld\t%.3f\t%.2f\t%.2f\t%.2f\t%.2f\t%u\t%llu\t%u\t%u\t%u\t%u\t%zu\n",
                     static_cast<long long>(engine_.frameCount()), engine_.time().realTime, dt * 1000.0, stepMs_, overlay_.drawListMs,
                     overlay_.renderMs, drawn.drawCalls, static_cast<unsigned long long>(drawn.triangles), drawn.shadowDrawCalls,
                     frame_.stats.batches.chunks, frame_.stats.batches.rebuilds, drawn.meshUploads, renderers_.textures->size());
    }

    /// The embedded shell's screen, when one is up (the player's input is then its own).
    services::EmbeddedShell* shellScreen() {
        services::EmbeddedShell* shell = currentEmbeddedShell(engine_);
        return shell && shell->showing() ? shell : nullptr;
    }

    /// The simulated ad networks' interstitial as a screen, when one is up (Kind::None otherwise).
    services::ShellScreen adInterstitial() const {
        const services::SimulatedAdNetworks* networks = services::SimulatedAdNetworks::of(engine_);
        return networks ? render::adInterstitialScreen(networks->screen()) : services::ShellScreen{};
    }

    /// The player answers the ad interstitial: its close button or the back key closes it.
    bool actOnAd(services::ShellAction action) {
        services::SimulatedAdNetworks* networks = services::SimulatedAdNetworks::of(engine_);
        if (!networks || (action != services::ShellAction::Close && action != services::ShellAction::Back)) return false;
        if (!networks->closeInterstitial()) return false;
        // Not through the input service: a recording keeps it as the script command that does it.
        run_.noteCommand("ads close");
        return true;
    }

    /// Whether `e` presses on the ad banner: a banner view takes its own touches, so the HUD's
    /// buttons under the strip are not pressed through it (releases and moves pass, so what was
    /// held before the banner came is let go of as usual).
    bool pressOnAdBanner(const SDL_Event& e) const {
        if (e.type != SDL_MOUSEBUTTONDOWN && e.type != SDL_FINGERDOWN) return false;
        const services::SimulatedAdNetworks* networks = services::SimulatedAdNetworks::of(engine_);
        if (!networks) return false;
        const services::AdScreen ads = networks->screen();
        if (!ads.banner) return false;
        const glm::vec2 drawable(display_.drawableSize());
        glm::vec2 at;
        if (e.type == SDL_FINGERDOWN) {
            at = {e.tfinger.x * drawable.x, (1.0f - e.tfinger.y) * drawable.y};
        } else {
            if (e.button.which == SDL_TOUCH_MOUSEID) return false;  // the finger event decides
            const glm::vec2 window(glm::max(display_.windowSize(), glm::ivec2(1)));
            at = {static_cast<float>(e.button.x) * drawable.x / window.x, drawable.y - static_cast<float>(e.button.y) * drawable.y / window.y};
        }
        return render::adBannerRect({display_.drawableSize(), nullptr}, ads.bannerPosition).contains(at);
    }

    /// A shell screen (or an ad interstitial) that has just come up takes over the input: what
    /// the player held (the gas, a HUD button) is let go of, as on focus loss, so the car does
    /// not drive on under a video.
    void followShellScreen() {
        const bool up = shellScreen() != nullptr || adInterstitial().kind != services::ShellScreen::Kind::None;
        if (up && !shellScreenUp_) input_.releaseAll();
        shellScreenUp_ = up;
    }

    /// Handles the queued events; false once the window was closed.
    bool pollEvents() {
        shellInput_.setScreen(display_.windowSize(), display_.drawableSize());
        adInput_.setScreen(display_.windowSize(), display_.drawableSize());
        const render::UiFrame shellFrame{display_.drawableSize(), &ui::UiResources::of(engine_).font("")};
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            // A replay plays the recorded input: the player may only close the window or look
            // at the frame times.
            if (run_.replaying()) {
                if (event.type == SDL_QUIT) running_ = false;
                if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F3 && !event.key.repeat) showOverlay_ = !showOverlay_;
                continue;
            }
            followShellScreen();
            switch (event.type) {
                case SDL_QUIT: running_ = false; break;
                case SDL_WINDOWEVENT:
                    switch (event.window.event) {
                        case SDL_WINDOWEVENT_FOCUS_GAINED: engine_.setApplicationFocused(true); break;
                        case SDL_WINDOWEVENT_FOCUS_LOST:
                            input_.releaseAll();
                            engine_.setApplicationFocused(false);
                            break;
                        case SDL_WINDOWEVENT_MINIMIZED: engine_.setApplicationPaused(true); break;
                        case SDL_WINDOWEVENT_RESTORED: engine_.setApplicationPaused(false); break;
                        default: break;
                    }
                    break;
                case SDL_APP_WILLENTERBACKGROUND: engine_.setApplicationPaused(true); break;
                case SDL_APP_DIDENTERFOREGROUND: engine_.setApplicationPaused(false); break;
                case SDL_KEYDOWN:
                    if (event.key.keysym.sym == SDLK_F3 && !event.key.repeat) showOverlay_ = !showOverlay_;
                    break;
                default: break;
            }
            // The ad interstitial is drawn over everything, so it hears the player first.
            const services::ShellScreen ad = adInterstitial();
            if (adInput_.handle(event, &ad, [this](services::ShellAction a) { return actOnAd(a); }, shellFrame)) continue;
            if (shellInput_.handle(event, shellScreen(), shellFrame)) continue;
            if (pressOnAdBanner(event)) continue;
            input_.handle(event);
        }
        return running_;
    }

    /// Screen size, input, screen sleep, then the engine's frame.
    void step(double dt) {
        drawable_ = display_.drawableSize();
        // A replay keeps the recorded screen size (the UI's layout decides where taps land).
        if (!run_.replaying()) {
            engine_.application().setScreenSize(drawable_.x, drawable_.y);
            input_.setScreen(display_.windowSize(), drawable_);
#ifdef __EMSCRIPTEN__
            input_.setDeviceTilt(web::deviceTilt());
#endif
            input_.update(dt);
            followShellScreen();
            // Nothing behind a shell screen is hovered.
            if (auto* events = ui::EventSystem::current(engine_)) {
                events->setMousePosition(shellScreenUp_ ? std::nullopt : input_.hoverPosition());
            }
        }
        const int sleep = engine_.application().screenSleepTimeout();
        if (sleep != appliedSleep_) {
            if (sleep == engine::Application::kNeverSleep) {
                SDL_DisableScreenSaver();
            } else {
                SDL_EnableScreenSaver();
            }
            appliedSleep_ = sleep;
        }
        engine_.frame(run_.frameTime(dt));
        run_.afterFrame();
        audio_.update(engine_);
    }

    void draw() {
        auto started = std::chrono::steady_clock::now();
        builder_.build(engine_.service<engine::RenderWorld>(), drawable_, frame_);
        overlay_.drawListMs = millisecondsSince(started);
        started = std::chrono::steady_clock::now();
        renderers_.scene->render(frame_, drawable_);
        overlay_.renderMs = millisecondsSince(started);
        if (engine_.frameCount() > static_cast<std::int64_t>(kWarmUpFrames)) {
            const RenderStats& drawn = renderers_.scene->stats();
            ++perFrame_.frames;
            perFrame_.drawCalls += drawn.drawCalls;
            perFrame_.triangles += drawn.triangles;
            perFrame_.shadowDrawCalls += drawn.shadowDrawCalls;
            perFrame_.shadowTriangles += drawn.shadowTriangles;
            perFrame_.blobs += drawn.blobShadows;
            // CPU time from the end of the first counted frame to the end of the last: Mesa's
            // rasteriser threads included, so software-rendered runs compare on a busy machine.
            perFrame_.processCpuMs = cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
            perFrame_.threadCpuMs = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
            if (perFrame_.frames == 1) {
                perFrame_.processCpuMs0 = perFrame_.processCpuMs;
                perFrame_.threadCpuMs0 = perFrame_.threadCpuMs;
            }
        }

        // The UI roots' own lists, then the UI layer's, the current toast and the overlay in one
        // list of ours.
        uiLists_.clear();
        render::appendUiRoots(engine_, uiLists_);
        overUi_.clear();
        const ui::Font& font = ui::UiResources::of(engine_).font("");
        if (auto* layer = engine_.service<render::UiLayer>()) layer->buildUi(overUi_, {drawable_, &font});
        // The shell's screen covers the game and its HUD; toasts (the shell's own among them) show
        // over it, as a phone's toasts show over any app.
        // The ad networks' banner over the game and its HUD, as a banner view over a game's view.
        const services::SimulatedAdNetworks* adNetworks = services::SimulatedAdNetworks::of(engine_);
        const services::AdScreen ads = adNetworks ? adNetworks->screen() : services::AdScreen{};
        render::buildAdBanner(ads, {drawable_, &font}, overUi_);
        if (services::EmbeddedShell* shell = shellScreen()) {
            render::buildShellScreen(shell->screen(), {drawable_, &font}, overUi_, shellInput_.pressed());
        }
        render::buildAdInterstitial(ads, {drawable_, &font}, overUi_, adInput_.pressed());
        if (auto* toasts = ui::Toasts::find(engine_)) {
            if (const std::string* toast = toasts->current(engine_.time().realTime)) render::buildToast(*toast, {drawable_, &font}, overUi_);
        }
        if (showOverlay_) {
            overlay_.recent = stats_.recent();
            overlay_.drawList = frame_.stats;
            overlay_.render = renderers_.scene->stats();
            overlay_.screen = drawable_;
            overlayAvoid_.clear();
            for (const ui::UiRoot* root : ui::UiRoot::activeRoots(engine_)) root->appendTargetRects(overlayAvoid_);
            buildOverlay(overlay_, font, overUi_, overlayAvoid_);
        }
        uiLists_.push_back(&overUi_);
        renderers_.ui->render(uiLists_, drawable_);
    }

    /// A script's `screenshot FILE`: the frame just drawn.
    void takeScriptScreenshot() {
        if (!shots_.pending) return;
        const std::filesystem::path file = *shots_.pending;
        shots_.pending.reset();
        if (auto written = writePng(readFramebuffer(drawable_), file); !written) {
            shots_.error = written.error().message;
        } else {
            std::printf("drivesim: wrote %s at %.2f s\n", file.string().c_str(), engine_.time().realTime);
        }
    }

    void takeScreenshotWhenDue() {
        if (!options_.screenshot || engine_.time().realTime + 1e-9 < options_.screenshotAt) return;
        if (auto written = writePng(readFramebuffer(drawable_), *options_.screenshot); !written) {
            std::fprintf(stderr, "drivesim: %s\n", written.error().message.c_str());
            status_ = kBadInput;
        } else {
            std::printf("drivesim: wrote %s at %.2f s\n", options_.screenshot->string().c_str(), engine_.time().realTime);
        }
        running_ = false;
    }

    void printSummary() const {
        // Short runs are summarised whole; longer ones leave out the first frames, which upload
        // shaders, meshes and textures.
        const std::size_t skip = engine_.frameCount() > static_cast<std::int64_t>(4 * kWarmUpFrames) ? kWarmUpFrames : 0;
        const FrameSummary summary = stats_.summary(skip);
        std::printf("drivesim window: %lld frames (%zu left out): median %.2f ms (%.1f fps), 1%% low %.1f fps, worst %.1f ms\n",
                    static_cast<long long>(engine_.frameCount()), skip, summary.medianMs, summary.medianFps(), summary.low1Fps(),
                    summary.worstMs);
        if (perFrame_.frames > 0) {
            const double n = static_cast<double>(perFrame_.frames);
            std::printf("drivesim window: per frame %.0f draw calls, %.1fk triangles (of them the shadow map %.0f draws, %.1fk triangles; "
                        "%.1f blob shadows), quality %s, 3D view %dx%d\n",
                        static_cast<double>(perFrame_.drawCalls) / n, static_cast<double>(perFrame_.triangles) / n / 1000.0,
                        static_cast<double>(perFrame_.shadowDrawCalls) / n, static_cast<double>(perFrame_.shadowTriangles) / n / 1000.0,
                        static_cast<double>(perFrame_.blobs) / n, engine::enumName(overlay_.quality).c_str(),
                        renderers_.scene->stats().sceneSize.x, renderers_.scene->stats().sceneSize.y);
        }
        if (perFrame_.frames > 1) {
            const double n = static_cast<double>(perFrame_.frames - 1);
            std::printf("drivesim window: CPU per frame %.1f ms (all threads), %.1f ms (main thread)\n",
                        (perFrame_.processCpuMs - perFrame_.processCpuMs0) / n, (perFrame_.threadCpuMs - perFrame_.threadCpuMs0) / n);
        }
    }

    const WindowOptions& options_;
    const WindowHooks& hooks_;
    Display& display_;
    Game& game_;
    engine::Engine& engine_;
    Renderers& renderers_;
    ScriptRun& run_;
    ScreenshotRequests& shots_;
    InputMapper input_;
    ShellScreenInput shellInput_;
    ShellScreenInput adInput_;  ///< the ad networks' interstitial's close button
    bool shellScreenUp_ = false;
    AudioOutput audio_;
    // Zones that arrive are batched on a worker thread, so their chunks cost the frames nothing;
    // and after 4 still frames, not 8: until then a zone is drawn renderer by renderer, with no
    // occlusion culling, at several times a batched frame's cost. (A car that stands still that
    // long and then drives off leaves its chunks once, as it would after 8.)
    render::DrawListBuilder builder_{render::StaticBatches::Settings{.settleFrames = 4, .background = true}};
    render::FrameDrawList frame_;
    std::vector<const ui::DrawList*> uiLists_;
    ui::DrawList overUi_;
    FrameStats stats_;
    std::optional<QualityFromFrameRate> qualityRule_;  ///< while the level is measured
    OverlayData overlay_;
    struct {
        std::uint64_t frames = 0, drawCalls = 0, triangles = 0, shadowDrawCalls = 0, shadowTriangles = 0, blobs = 0;
        double processCpuMs0 = 0.0, threadCpuMs0 = 0.0, processCpuMs = 0.0, threadCpuMs = 0.0;
    } perFrame_;  ///< sums over the frames after the warm-up, for the summary
    std::vector<ui::Rect> overlayAvoid_;  ///< the buttons the overlay keeps clear of
    glm::ivec2 drawable_{0};
    struct CloseFile {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, CloseFile> frameLog_;  ///< DRIVESIM_FRAME_LOG, when set
    bool frameLogTried_ = false;
    double stepMs_ = 0.0;  ///< the game's part of the last frame: input and the engine's frame
    Uint64 previous_ = 0;  ///< the performance counter at the last frame
    bool started_ = false;
    bool showOverlay_;
    bool running_ = true;
    int appliedSleep_ = INT_MIN;
    int status_ = kSuccess;
};

}  // namespace

namespace {

/// What one run in the window holds, released in the order the GL context needs: the frame loop,
/// the report's hold on the game, the renderers (while the context exists), the game, the window.
/// Kept on the heap, as the browser build runs its frames after runWindow has returned.
struct Session {
    WindowOptions options;
    WindowHooks hooks;
    std::unique_ptr<ScriptRun> run;
    std::shared_ptr<ScreenshotRequests> shots = std::make_shared<ScreenshotRequests>();
    std::unique_ptr<Display> display;
    std::unique_ptr<Game> game;
    Renderers renderers;
    bool attached = false;  ///< the report follows the game
    std::unique_ptr<FrontEnd> frontEnd;

    ~Session() {
        frontEnd.reset();
        if (attached) run->detach();
        renderers = Renderers{};
    }
};

/// Everything up to the first frame; the exit status when the run cannot start.
std::variant<std::unique_ptr<Session>, int> startSession(const WindowOptions& options, GameOptions gameOptions,
                                                        const WindowHooks& hooks, ScriptRunOptions runOptions) {
    auto session = std::make_unique<Session>();
    session->options = options;
    session->hooks = hooks;
    // The script is read and checked before anything opens: a bad line never shows a window.
    session->run = std::make_unique<ScriptRun>(std::move(runOptions));
    ScriptRun& run = *session->run;
    registerScreenshotCommand(run.commands(), session->shots);
    if (!run.load()) {
        std::fprintf(stderr, "drivesim: %s\n", run.failure().c_str());
        return kBadInput;
    }
    auto opened = Display::open(options);
    if (!opened) {
        std::fprintf(stderr, "drivesim: %s; run `drivesim --headless` to play without a window\n", opened.error().message.c_str());
        return kNoDisplay;
    }
    session->display = std::move(*opened);
    auto created = Game::create(std::move(gameOptions));
    if (!created) {
        std::fprintf(stderr, "drivesim: %s\n", created.error().message.c_str());
        return kCannotStart;
    }
    session->game = std::move(*created);
    Game& game = *session->game;
    auto made = makeRenderers(game);
    if (!made) {
        std::fprintf(stderr, "drivesim: %s\n", made.error().message.c_str());
        return kNoDisplay;
    }
    session->renderers = std::move(*made);
    if (session->hooks.beforeStart) session->hooks.beforeStart(game);
    // The report follows the game from its first scene request.
    run.attach(game.engine());
    session->attached = true;
    if (!game.start()) {
        std::fprintf(stderr, "drivesim: the start-up scene is not in the build list\n");
        return kBadInput;
    }
    session->frontEnd = std::make_unique<FrontEnd>(session->options, session->hooks, *session->display, game, session->renderers,
                                                   run, *session->shots);
    return session;
}

#ifdef __EMSCRIPTEN__
/// One animation frame of the page; the last one ends the run and tells the page its status.
void browserFrame(void* arg) {
    auto* session = static_cast<Session*>(arg);
    if (session->frontEnd->guardedFrame()) return;
    emscripten_cancel_main_loop();
    const int status = session->frontEnd->finish();
    delete session;
    web::tellPageExit(status);
}
#endif

}  // namespace

int runWindow(const WindowOptions& options, GameOptions gameOptions, const WindowHooks& hooks, ScriptRunOptions runOptions) {
    auto started = startSession(options, std::move(gameOptions), hooks, std::move(runOptions));
    if (const int* status = std::get_if<int>(&started)) return *status;
    std::unique_ptr<Session> session = std::move(std::get<std::unique_ptr<Session>>(started));
#ifdef __EMSCRIPTEN__
    // The browser draws a page's frames when the page's code has returned: the loop runs from
    // its animation frames, and this call never returns to its caller (the stack is unwound).
    emscripten_set_main_loop_arg(&browserFrame, session.release(), 0, true);
    return kSuccess;
#else
    return session->frontEnd->run();
#endif
}

}  // namespace window
