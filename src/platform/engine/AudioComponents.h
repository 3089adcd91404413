#pragma once
// Scene-file support of the audio: the component types AudioSource, AudioListener and
// AudioReverbFilter, and clips named by path (docs/audio.md).
//
//   {"type": "AudioSource", "fields": {"clip": "audio/Crash.wav", "spatialBlend": 1}}
//
// A clip value is a WAV file's path under the content root, or null for none.

#include "AudioClip.h"
#include "ComponentRegistry.h"
#include "FieldCodec.h"

namespace engine {

/// Registers AudioSource, AudioListener and AudioReverbFilter for scene files.
void registerAudioComponents(ComponentRegistry& registry);

/// For a component type's check: an error naming the field when `fields` gives it a number
/// outside low…high.
Result<void> checkFieldRange(const Json& fields, const char* name, float low, float high);

/// Clips by file path, read through the engine's ContentCache while the scene file is checked.
template <>
struct FieldCodec<AudioClipPtr> {
    static Result<void> decode(const Json& j, AudioClipPtr& out, DecodeContext&);
    static Result<void> validate(const Json& j, ValidateContext&);
};

}  // namespace engine
