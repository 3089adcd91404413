/*
 * Counts the crashable props by state and lists the live entries of the crash queue, reading both
 * afresh on each call.
 */
#include "headless/PropsReport.h"

#include "modes/Crashable.h"

void addPropsReport(Report& report, engine::Engine& engine) {
    report.addSection("props", [&engine]() -> nlohmann::json {
        int total = 0, resting = 0, armed = 0, crashed = 0;
        for (const Crashable* prop : engine.findComponents<Crashable>()) {
            ++total;
            // Testing `crashed` first puts a prop with both flags under crashed alone, so the
            // three counts add up to the total: 7 + 2 + 1 = 10.
            if (prop->crashed) {
                ++crashed;
            } else if (prop->crashableReady) {
                ++armed;
            } else {
                ++resting;
            }
        }
        return {{"total", total},
                {"resting", resting},
                {"armed", armed},
                {"crashed", crashed},
                {"queue", Crashable::activeCrashables().size()},
                {"queueLive", Crashable::LiveCrashables()}};
    });
}

nlohmann::json crashedPropsReport() {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& entry : Crashable::activeCrashables()) {
        const Crashable* prop = entry.get();
        // Entries whose prop is gone are skipped; repeated ones stay.
        if (!prop) continue;
        const glm::vec3 p = prop->transform().position();
        out.push_back({{"name", prop->entity().name()}, {"position", {p.x, p.y, p.z}}, {"crashed", prop->crashed}});
    }
    return out;
}
