/*
 * Collects the engine-wide sound state, the pause menu's music and the audio sources into one
 * section, read afresh each time it is built. Music and sources share sourceJson, so their entries
 * have the same fields.
 */
#include "headless/AudioReport.h"

#include "menus/Manager_GameMenu.h"
#include "platform/engine/AudioMixer.h"
#include "platform/engine/AudioSource.h"

namespace {

nlohmann::json sourceJson(const engine::AudioSource& source) {
    return {{"entity", source.entity().name()},
            {"clip", source.clip() ? nlohmann::json(source.clip()->name()) : nlohmann::json(nullptr)},
            {"playing", source.isPlaying()},
            {"volume", source.volume},
            {"time", source.time()}};
}

}  // namespace

void addAudioReport(Report& report, engine::Engine& engine) {
    report.addSection("audio", [&engine]() -> nlohmann::json {
        engine::Audio& audio = engine.audio();
        nlohmann::json out = {{"paused", audio.paused()},
                              {"volume", audio.volume()},
                              {"reverb", audio.reverbOn()},
                              {"voices", audio.mixer().voiceCount()}};
        const Manager_GameMenu* menu = Manager_GameMenu::instance();
        // Null both without a menu manager and when the manager has no source.
        const engine::AudioSource* music = menu ? menu->audioSource.get() : nullptr;
        out["music"] = music ? sourceJson(*music) : nlohmann::json(nullptr);
        nlohmann::json sources = nlohmann::json::array();
        // Nothing filters out the music source, so it can appear here as well as under `music`.
        for (const engine::AudioSource* source : engine.findComponents<engine::AudioSource>()) sources.push_back(sourceJson(*source));
        out["sources"] = std::move(sources);
        return out;
    });
}
