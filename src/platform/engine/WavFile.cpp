/*
 * Turns the bytes of a RIFF/WAVE file into an audio clip of float samples. The decoder walks the
 * chunks once, remembers fmt and data wherever they stand, and compares the two only after the
 * walk, so their order does not matter. Samples are converted once all checks have passed. Reading
 * from disk only loads the bytes and hands them to the same decoder.
 */
#include "WavFile.h"

#include <iterator>
#include <optional>
#include <vector>

#include "JsonFile.h"

namespace engine {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Little-endian whatever the host: bytes 0x44 0xAC give 0xAC44, or 44100. The caller must have
// checked that both bytes exist.
std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Each byte is widened before its shift; as a plain int, a high top byte would be shifted into the
// sign bit.
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// The array of five is four characters plus the terminator, so an id of another length does not
// compile.
bool isId(std::span<const std::uint8_t> b, std::size_t at, const char (&id)[5]) {
    for (std::size_t i = 0; i < 4; ++i) {
        if (b[at + i] != static_cast<std::uint8_t>(id[i])) return false;
    }
    return true;
}

// Replaces unprintable bytes by '?', since the id goes into error messages.
std::string idText(std::span<const std::uint8_t> b, std::size_t at) {
    std::string id;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto c = static_cast<char>(b[at + i]);
        id += (c >= 32 && c < 127) ? c : '?';
    }
    return id;
}

struct Format {
    std::uint16_t tag = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bits = 0;
};

}  // namespace

Result<AudioClipPtr> decodeWav(std::span<const std::uint8_t> bytes, const std::string& source, std::string name) {
    const auto fail = [&](const std::string& what) -> Result<AudioClipPtr> { return makeError(source + ": " + what); };
    // The size test comes first because the id checks read up to byte 11.
    if (bytes.size() < 12 || !isId(bytes, 0, "RIFF") || !isId(bytes, 8, "WAVE")) {
        return fail("not a WAV file (it does not start with a RIFF/WAVE header)");
    }
    std::optional<Format> format;
    std::optional<std::span<const std::uint8_t>> data;
    std::size_t at = 12;
    // Fewer than 8 bytes cannot hold a chunk header, so a shorter tail is ignored.
    while (at + 8 <= bytes.size()) {
        const std::string id = idText(bytes, at);
        const std::uint32_t size = u32(bytes, at + 4);
        const std::size_t body = at + 8;
        // Compares with the bytes left rather than adding size to body, so a huge size cannot
        // overflow the sum. The loop condition keeps the subtraction from going below zero.
        if (size > bytes.size() - body) {
            return fail("the \"" + id + "\" chunk holds " + std::to_string(size) + " bytes but only " +
                        std::to_string(bytes.size() - body) + " are left in the file (is it cut short?)");
        }
        const auto chunk = bytes.subspan(body, size);
        if (isId(bytes, at, "fmt ")) {
            if (size < 16) return fail("the fmt chunk is " + std::to_string(size) + " bytes, expected at least 16");
            Format f;
            f.tag = u16(chunk, 0);
            f.channels = u16(chunk, 2);
            f.sampleRate = u32(chunk, 4);
            f.blockAlign = u16(chunk, 12);
            f.bits = u16(chunk, 14);
            if (f.tag == kFormatExtensible) {
                // cbSize, valid bits, channel mask, then the sub-format GUID whose first two bytes are the tag.
                if (size < 40) return fail("the extensible fmt chunk is " + std::to_string(size) + " bytes, expected 40");
                // The sub-format follows 16 basic bytes and 8 bytes of extension fields, hence
                // offset 24. Storing it as the tag lets the PCM check below treat both layouts
                // alike.
                f.tag = u16(chunk, 24);
            }
            // If a chunk type occurs twice, the later one replaces the earlier.
            format = f;
        } else if (isId(bytes, at, "data")) {
            data = chunk;
        }
        // A 5-byte body at 20 puts the next header at 26. If the last pad byte is absent, this
        // lands one past the end and the loop simply stops.
        at = body + size + (size & 1u);  // chunks are padded to an even size
    }
    if (!format) return fail("no fmt chunk: the file does not say how its samples are stored");
    if (!data) return fail("no data chunk: the file holds no samples");
    const Format& f = *format;
    if (f.tag != kFormatPcm || f.bits != 16) {
        return fail("format " + std::to_string(f.tag) + " with " + std::to_string(f.bits) +
                    " bits per sample; only 16-bit PCM is read: export the sound as 16-bit PCM WAV");
    }
    if (f.channels != 1 && f.channels != 2) {
        return fail(std::to_string(f.channels) + " channels; a clip has 1 (mono) or 2 (stereo)");
    }
    if (f.sampleRate == 0 || f.sampleRate > 384000) return fail("sample rate " + std::to_string(f.sampleRate) + " Hz is not usable");
    // With one or two channels this leaves only 2 or 4, so the modulo below never divides by zero.
    if (f.blockAlign != f.channels * 2) {
        return fail("block align " + std::to_string(f.blockAlign) + " does not match " + std::to_string(f.channels) +
                    " channels of 16 bits");
    }
    if (data->empty()) return fail("the data chunk is empty");
    if (data->size() % f.blockAlign != 0) {
        return fail("the data chunk holds " + std::to_string(data->size()) + " bytes, not a whole number of " +
                    std::to_string(f.blockAlign) + "-byte frames");
    }
    std::vector<float> samples(data->size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The cast to a signed type restores negative samples: 0x8000 becomes -32768 and then
        // -1.0, while 0x7FFF ends just below 1.0.
        samples[i] = static_cast<float>(static_cast<std::int16_t>(u16(*data, i * 2))) / 32768.0f;
    }
    return AudioClipPtr(std::make_shared<const AudioClip>(std::move(name), f.channels, static_cast<int>(f.sampleRate),
                                                          std::move(samples)));
}

Result<AudioClipPtr> readWavFile(const std::filesystem::path& file) {
    auto text = readContentFile(file, "sound file");
    if (!text) return makeError(text.error());
    // This buffer only has to outlive the decode call, as the clip gets its own float samples.
    const std::vector<std::uint8_t> bytes(text->begin(), text->end());
    return decodeWav(bytes, file.string(), fileStem(file));
}

}  // namespace engine
