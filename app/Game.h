#pragma once
// Boots the game on an engine: registers every component type, points the engine at the content
// and the data directory, and loads the start-up scene.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/Engine.h"

struct GameOptions {
    std::filesystem::path contentRoot;            ///< empty: the default content folder
    std::optional<std::filesystem::path> dataDir; ///< empty: the XDG data directory
    bool developmentBuild = true;
    bool deterministicLoads = false;  ///< see engine::EngineOptions
};

class Game {
public:
    explicit Game(GameOptions options);
    ~Game();

    engine::Engine& engine() { return *engine_; }
    /// Requests the start-up scene (build index 0); it loads at the start of the first frame.
    bool start();

    /// The content folder to use when none is given: $DRIVESIM_CONTENT, the folder installed next
    /// to the executable, or the source tree's content folder.
    static std::filesystem::path defaultContentRoot();

private:
    std::unique_ptr<engine::Engine> engine_;
};

/// Registers every component type that scene files may name.
void registerGameComponents(engine::ComponentRegistry& registry);
