#include "AudioComponents.h"

#include <cstdio>
#include <string>

#include "AudioListener.h"
#include "AudioReverbFilter.h"
#include "AudioSource.h"
#include "ContentCache.h"
#include "Engine.h"

namespace engine {

namespace {

std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

Result<void> checkRange(const Json& fields, const char* name, float low, float high) {
    const auto it = fields.find(name);
    if (it == fields.end() || !it->is_number()) return {};
    const float value = it->get<float>();
    if (value < low || value > high) {
        return makeError("field \"" + std::string(name) + "\": " + number(value) + " is outside " + number(low) + "…" +
                         number(high));
    }
    return {};
}

}  // namespace

Result<void> FieldCodec<AudioClipPtr>::validate(const Json& j, ValidateContext& ctx) {
    if (j.is_null()) return {};
    if (!j.is_string() || j.get<std::string>().empty()) {
        return makeError("expected a sound file path such as \"audio/Crash.wav\", or null");
    }
    // Read now, on the loader's thread, so the scene finds the clip ready (or fails here).
    if (ctx.content) {
        if (auto clip = ctx.content->clip(j.get<std::string>()); !clip) return makeError(clip.error());
    }
    return {};
}

Result<void> FieldCodec<AudioClipPtr>::decode(const Json& j, AudioClipPtr& out, DecodeContext& ctx) {
    ValidateContext none;
    if (auto r = validate(j, none); !r) return r;
    if (j.is_null()) {
        out = nullptr;
        return {};
    }
    const std::string path = j.get<std::string>();
    Engine* engine = ctx.engine;
    if (!engine) return makeError("the sound file \"" + path + "\" cannot be read without a running engine");
    auto clip = engine->content().clip(path);
    if (!clip) return makeError(clip.error());
    out = *clip;
    return {};
}

void registerAudioComponents(ComponentRegistry& registry) {
    registry.add<AudioSource>("AudioSource")
        .property<AudioClipPtr>("clip", [](AudioSource& s, const AudioClipPtr& clip) { s.setClip(clip); })
        .field("volume", &AudioEmitterSettings::volume)
        .field("pitch", &AudioEmitterSettings::pitch)
        .field("loop", &AudioEmitterSettings::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("spatialBlend", &AudioEmitterSettings::spatialBlend)
        .field("minDistance", &AudioEmitterSettings::minDistance)
        .field("maxDistance", &AudioEmitterSettings::maxDistance)
        .property<bool>("enabled", [](AudioSource& s, const bool& on) { s.setEnabled(on); })
        .check([](const Json& fields, ValidateContext&) -> Result<void> {
            for (auto r : {checkRange(fields, "volume", 0.0f, 1.0f), checkRange(fields, "pitch", 0.05f, 4.0f),
                           checkRange(fields, "spatialBlend", 0.0f, 1.0f), checkRange(fields, "minDistance", 0.01f, 1e6f),
                           checkRange(fields, "maxDistance", 0.01f, 1e6f)}) {
                if (!r) return r;
            }
            return {};
        });

    registry.add<AudioListener>("AudioListener").property<bool>("enabled", [](AudioListener& l, const bool& on) {
        l.setEnabled(on);
    });

    registry.add<AudioReverbFilter>("AudioReverbFilter")
        .field("roomSize", &ReverbSettings::roomSize)
        .field("damping", &ReverbSettings::damping)
        .field("wetLevel", &ReverbSettings::wetLevel)
        .property<bool>("enabled", [](AudioReverbFilter& f, const bool& on) { f.setEnabled(on); })
        .check([](const Json& fields, ValidateContext&) -> Result<void> {
            for (auto r : {checkRange(fields, "roomSize", 0.0f, 1.0f), checkRange(fields, "damping", 0.0f, 1.0f),
                           checkRange(fields, "wetLevel", 0.0f, 1.0f)}) {
                if (!r) return r;
            }
            return {};
        });
}

void AudioListener::onEnable() { engine().audio().add(*this); }
void AudioListener::onDisable() { engine().audio().remove(*this); }
void AudioReverbFilter::onEnable() { engine().audio().add(*this); }
void AudioReverbFilter::onDisable() { engine().audio().remove(*this); }

}  // namespace engine
