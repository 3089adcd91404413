#pragma once
// Builds the bytes of a WAV file for tests, with every header field open to damage.

#include <cstdint>
#include <string>
#include <vector>

struct WavLayout {
    std::uint16_t format = 1;  ///< 1 PCM, 3 float, 0xFFFE extensible
    std::uint16_t channels = 1;
    std::uint32_t sampleRate = 22050;
    std::uint16_t bits = 16;
    std::int32_t blockAlign = -1;  ///< −1: channels × bits / 8
    std::uint16_t subFormat = 1;   ///< of an extensible format
    std::vector<std::int16_t> samples;
    /// Chunks written before "fmt " (id and body), e.g. a LIST chunk of odd size.
    std::vector<std::pair<std::string, std::string>> before;
    bool writeFmt = true;
    bool writeData = true;
    bool dataFirst = false;  ///< the data chunk before the fmt chunk
    std::int64_t dataSizeDelta = 0;  ///< added to the data chunk's declared size
    std::size_t extraDataBytes = 0;  ///< stray bytes appended to the samples (inside the chunk)
};

inline void put16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

inline void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline std::string chunk(const std::string& id, const std::string& body, std::int64_t sizeDelta = 0) {
    std::string out = id;
    put32(out, static_cast<std::uint32_t>(static_cast<std::int64_t>(body.size()) + sizeDelta));
    out += body;
    if (body.size() % 2 == 1) out += '\0';
    return out;
}

inline std::vector<std::uint8_t> wavBytes(const WavLayout& layout) {
    std::string fmt;
    put16(fmt, layout.format);
    put16(fmt, layout.channels);
    put32(fmt, layout.sampleRate);
    const auto align = static_cast<std::uint16_t>(layout.blockAlign >= 0 ? layout.blockAlign : layout.channels * layout.bits / 8);
    put32(fmt, layout.sampleRate * align);
    put16(fmt, align);
    put16(fmt, layout.bits);
    if (layout.format == 0xFFFE) {
        put16(fmt, 22);
        put16(fmt, layout.bits);
        put32(fmt, 0);
        put16(fmt, layout.subFormat);
        fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    std::string data;
    for (const std::int16_t s : layout.samples) put16(data, static_cast<std::uint16_t>(s));
    data += std::string(layout.extraDataBytes, '\x01');

    std::string body = "WAVE";
    for (const auto& [id, text] : layout.before) body += chunk(id, text);
    const std::string fmtChunk = layout.writeFmt ? chunk("fmt ", fmt) : "";
    const std::string dataChunk = layout.writeData ? chunk("data", data, layout.dataSizeDelta) : "";
    body += layout.dataFirst ? dataChunk + fmtChunk : fmtChunk + dataChunk;
    std::string file = "RIFF";
    put32(file, static_cast<std::uint32_t>(body.size()));
    file += body;
    return {file.begin(), file.end()};
}
