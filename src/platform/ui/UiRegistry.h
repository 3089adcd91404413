#pragma once
// The UI of one engine: its enabled UI roots and event systems, and the stamp of its layouts. It
// is one of the engine's services (Engine::provide), so two engines in one process never see each
// other's roots or event systems. Roots and event systems enter it when enabled and leave it when
// disabled; the pointers are never kept past that.

#include <cstdint>
#include <vector>

namespace engine {
class Engine;
}

namespace ui {

class EventSystem;
class UiRoot;

class UiRegistry {
public:
    /// The engine's registry, made on first use.
    static UiRegistry& of(engine::Engine& engine);
    /// The engine's registry, or null before any root or event system was enabled in it.
    static UiRegistry* find(const engine::Engine& engine);

    std::vector<UiRoot*> roots;                ///< enabled roots, in the order they were enabled
    std::vector<EventSystem*> eventSystems;    ///< enabled event systems, in the order they were enabled
    /// The frame of the last pointer pass: one pass a frame, whichever system drives it.
    std::int64_t pointerPassFrame = -1;
    std::uint64_t lastLayoutStamp = 0;         ///< increases with every layout of any of the roots
    /// Whether a front end draws the roots. When nothing does (the headless runner), the roots
    /// build no draw lists at the end of the frame, and the event system lays them out only for
    /// pointers; whoever reads a layout then (a script's HUD value) calls UiRoot::layoutActive.
    bool drawn = true;
};

}  // namespace ui
