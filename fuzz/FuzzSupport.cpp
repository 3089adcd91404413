/*
 * Holds the set-up the fuzz targets share, each piece made once on first use and then reused for
 * every input of the process. `remoteManagers()` builds on `gameEngine()` and on
 * `scratchDirectory()`, and `gameEngine()` calls `quietLog()` before it makes the engine. State
 * kept in these objects therefore carries over from one input to the next.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <filesystem>
#include <map>

#include "Game.h"
#include "ads/Data_Ads.h"
#include "platform/engine/Log.h"
#include "platform/services/Stores.h"
#include "remote/Config_CrossPromotion.h"
#include "remote/Config_RemoteConfiguration.h"
#include "remote/Data_CrossPromotion.h"
#include "remote/FirebaseRemoteConfigManager.h"
#include "remote/Manager_CrossPromotion.h"
#include "remote/Manager_RemoteConfiguration.h"

namespace fuzz {

namespace {
/// Formats each entry as the console would and throws it away: a message that carries the
/// input's bytes must still format.
class FormatOnlySink final : public engine::LogSink {
public:
    void write(const engine::LogEntry& entry) override { (void)engine::ConsoleSink::format(entry, true); }
};
}  // namespace

void quietLog() {
    // Clearing first leaves exactly one sink however often this is called.
    engine::Log::get().clearSinks();
    engine::Log::get().addSink(std::make_shared<FormatOnlySink>());
}

namespace {
/// Never destroyed: the exit handler still needs the paths after the static destructors ran.
std::map<std::string, std::filesystem::path>& scratchFolders() {
    static auto* folders = new std::map<std::string, std::filesystem::path>();
    return *folders;
}
}  // namespace

const std::filesystem::path& scratchDirectory(const std::string& name) {
    // The static's initialiser registers the exit handler once, on the first call, whatever the
    // number of names.
    static const bool cleanUp = [] {
        return std::atexit([] {
            std::error_code ignored;
            // The error code keeps a failed removal from throwing, which would terminate the
            // process from inside an exit handler.
            for (const auto& [key, folder] : scratchFolders()) std::filesystem::remove_all(folder, ignored);
        }) == 0;
    }();
    (void)cleanUp;
    auto& folders = scratchFolders();
    auto it = folders.find(name);
    if (it == folders.end()) {
        // The process id keeps parallel runs apart: "prefs" in process 4242 becomes
        // drivesim-fuzz-prefs-4242.
        const auto folder = std::filesystem::temp_directory_path() / ("drivesim-fuzz-" + name + "-" + std::to_string(::getpid()));
        // Ids are reused, so a folder left by an earlier process may bear this name; it is emptied
        // out first.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        it = folders.emplace(name, folder).first;
    }
    // Map nodes do not move, so the reference stays valid as further names are added.
    return it->second;
}

engine::Engine& gameEngine() {
    static std::unique_ptr<engine::Engine> engine = [] {
        // Comes first so that messages logged while the engine is being made are not printed.
        quietLog();
        engine::EngineOptions options;
        options.contentRoot = DRIVESIM_CONTENT_DIR;
        options.deterministicLoads = true;
        auto made = std::make_unique<engine::Engine>(options);
        registerGameComponents(made->registry());
        return made;
    }();
    return *engine;
}

engine::Entity& remoteManagers() {
    static engine::Entity* managers = [] {
        engine::Engine& e = gameEngine();
        auto stores = services::Stores::open({scratchDirectory("data"), std::nullopt});
        // Stops the run before the result is dereferenced below.
        check(stores.has_value(), "scratch stores open");
        // Provided before any component is added, so a component that asks the engine for the
        // stores finds them.
        e.provide(std::shared_ptr<services::Stores>(std::move(*stores)));
        engine::Entity* made = e.createEntity("Managers");
        made->addComponent<Config_CrossPromotion>();
        made->addComponent<Data_CrossPromotion>();
        made->addComponent<Manager_CrossPromotion>();
        made->addComponent<Data_Ads>();
        made->addComponent<Config_RemoteConfiguration>();
        made->addComponent<Manager_RemoteConfiguration>();
        made->addComponent<FirebaseRemoteConfigManager>();
        return made;
    }();
    return *managers;
}

}  // namespace fuzz
