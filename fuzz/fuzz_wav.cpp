// WAV files (content/audio): decoded as the audio loader decodes them; a clip that decodes has
// the samples its header promises.

#include "FuzzSupport.h"
#include "platform/engine/AudioClip.h"
#include "platform/engine/WavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (fuzz::quietLog(), true);
    (void)quiet;
    auto clip = engine::decodeWav(fuzz::bytes(data, size), "fuzz.wav", "Fuzz");
    if (!clip) return 0;
    const auto& c = **clip;
    fuzz::check(c.channels() == 1 || c.channels() == 2, "a clip has one or two channels");
    fuzz::check(c.sampleRate() > 0 && c.frames() > 0, "a clip has a rate and samples");
    fuzz::check(c.samples().size() == c.frames() * static_cast<std::size_t>(c.channels()), "whole frames");
    for (float s : c.samples()) fuzz::check(s >= -1.0f && s <= 1.0f, "samples lie in -1..1");
    return 0;
}
