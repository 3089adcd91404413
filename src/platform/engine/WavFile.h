#pragma once
// Our reader of WAV files (RIFF/WAVE) holding 16-bit PCM, one or two channels, at any rate.
//
// Chunks may come in any order; unknown ones (LIST, cue, fact …) are skipped. The format is PCM
// (1) or WAVE_FORMAT_EXTENSIBLE with a PCM sub-format. Anything else — float or 24-bit samples,
// more channels, a chunk that runs past the end of the file, a data chunk of half frames —
// comes back as an error that names the file and what is wrong with it.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "AudioClip.h"
#include "Result.h"

namespace engine {

/// Reads a WAV file; the clip is named after the file's stem ("audio/Crash.wav" → "Crash").
Result<AudioClipPtr> readWavFile(const std::filesystem::path& file);

/// Decodes the bytes of a WAV file. `source` names it in messages and `name` becomes the clip's.
Result<AudioClipPtr> decodeWav(std::span<const std::uint8_t> bytes, const std::string& source, std::string name);

}  // namespace engine
