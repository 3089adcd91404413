/*
 * Connects the audio components to scene files and to the engine's audio. Each describe lists the
 * fields a file may set and the ranges they are checked against, through checkFieldRange. Clip
 * paths go through the codec: validate can load a clip ahead of time, and decode asks the engine's
 * content for the same path to get the pointer. The listener and the reverb filter then do nothing
 * but enter and leave the engine's audio as they are enabled and disabled.
 */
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
    // %g gives six significant digits without trailing zeros, so 0.05f reads "0.05" and 1e6f reads
    // "1e+06"; any float fits in 32 characters.
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

}  // namespace

// An absent field or one that is not a number passes: this judges the range alone. Both ends are
// allowed.
Result<void> checkFieldRange(const Json& fields, const char* name, float low, float high) {
    const auto it = fields.find(name);
    if (it == fields.end() || !it->is_number()) return {};
    const float value = it->get<float>();
    if (value < low || value > high) {
        return makeError("field \"" + std::string(name) + "\": " + number(value) + " is outside " + number(low) + "…" +
                         number(high));
    }
    return {};
}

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

// On every error `out` keeps its old value. The form is checked first because get<std::string>()
// throws on anything but a string.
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
    registry.add<AudioSource>("AudioSource");
    registry.add<AudioListener>("AudioListener");
    registry.add<AudioReverbFilter>("AudioReverbFilter");
}

// The listener and the reverb filter have no source files of their own.

void AudioListener::describe(ComponentType<AudioListener>& type) { type.enabledProperty(); }

void AudioReverbFilter::describe(ComponentType<AudioReverbFilter>& type) {
    type.field("roomSize", &ReverbSettings::roomSize)
        .field("damping", &ReverbSettings::damping)
        .field("wetLevel", &ReverbSettings::wetLevel)
        .enabledProperty()
        .check([](const Json& fields, ValidateContext&) -> Result<void> {
            // All three checks run before the loop starts, and the first error in list order is
            // returned: roomSize 1.5 with wetLevel 2 reports only roomSize.
            for (auto r : {checkFieldRange(fields, "roomSize", 0.0f, 1.0f), checkFieldRange(fields, "damping", 0.0f, 1.0f),
                           checkFieldRange(fields, "wetLevel", 0.0f, 1.0f)}) {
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
