/*
 * Records a session as lines of JSON and plays it back, comparing state hashes to find the first
 * frame that differs. SessionRecorder gathers events through observers and writes them per frame;
 * parseRecording checks such a file and builds the Recording that SessionPlayer feeds to the
 * engine. Recorder and player each count frames themselves, so frameStarting and frameEnded, or
 * beforeFrame and afterFrame, have to be called once around each frame. The data-directory
 * functions carry the stored files and settings from the recorded run to the replay. Writer and
 * reader mirror each other, so a change to eventJson, valueJson or startJson needs its match in
 * the parser.
 */
#include "headless/Replay.h"

#include <array>
#include <climits>
#include <limits>
#include <type_traits>
#include <variant>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/engine/Entity.h"
#include "platform/engine/JsonFile.h"
#include "platform/engine/Log.h"
#include "platform/engine/Transform.h"
#include "platform/physics/RigidBody.h"
#include "platform/services/ShellBridge.h"
#include "platform/services/Stores.h"

namespace replay {

using engine::makeError;
using engine::Result;
using nlohmann::json;

// ----- small helpers -----

std::string hashText(std::uint64_t hash) {
    // Sixteen digits and the terminator. The zero padding matters because parseHash refuses any
    // other length: 255 becomes "00000000000000ff".
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

namespace {

/// A bad recording: what is wrong, for the message that names the file and the line.
struct Bad {
    // Thrown by the parsing helpers and caught in parseRecording, which puts the file and line in
    // front, so the text itself names neither.
    std::string what;
};

std::string toHex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // The bytes are taken as unsigned, since a negative char would give an index outside the
    // digits. The byte 0xE9 gives 14 and 9, written "e9".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    // Capital letters are refused as well; toHex and hashText write only small ones.
    return -1;
}

std::string fromHex(const std::string& text, const std::string& what) {
    // An even length guarantees that text[i + 1] exists for each pair in the loop.
    if (text.size() % 2 != 0) throw Bad{what + " is not hexadecimal bytes"};
    std::string out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = hexDigit(text[i]);
        const int lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) throw Bad{what + " is not hexadecimal bytes"};
        // The pair "4a" gives 4 * 16 + 10 = 74, the byte of the letter J.
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

std::uint64_t parseHash(const json& value, const std::string& what) {
    if (!value.is_string()) throw Bad{what + " is not a hash"};
    const std::string text = value.get<std::string>();
    if (text.size() != 16) throw Bad{what + " is not a hash of 16 hexadecimal digits"};
    std::uint64_t hash = 0;
    for (char c : text) {
        const int d = hexDigit(c);
        if (d < 0) throw Bad{what + " is not a hash of 16 hexadecimal digits"};
        // Each digit moves the earlier ones up by four bits, so sixteen digits fill the 64 bits
        // exactly and none is shifted out.
        hash = hash << 4 | static_cast<std::uint64_t>(d);
    }
    return hash;
}

// The reference points into `object`, which has to stay alive while it is used. A key that is
// present with null is returned like any other; only an absent key throws, which is why unset
// options are written as null.
const json& field(const json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end()) throw Bad{std::string("\"") + name + "\" is missing"};
    return *it;
}

double number(const json& value, const std::string& what, double low, double high) {
    if (!value.is_number()) throw Bad{what + " is not a number"};
    const double v = value.get<double>();
    // The finite test is needed beside the range, because a NaN is neither below the low bound nor
    // above the high one. Both bounds themselves are allowed.
    if (!std::isfinite(v) || v < low || v > high) throw Bad{what + " is out of range"};
    return v;
}

std::int64_t whole(const json& value, const std::string& what, std::int64_t low, std::int64_t high) {
    // A number written with a fraction is refused even when it is whole, such as 3.0.
    if (!value.is_number_integer()) throw Bad{what + " is not a whole number"};
    // Unsigned values past the signed range read as negative here and are refused by the range.
    const std::int64_t v = value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)
                               ? -1
                               : value.get<std::int64_t>();
    if (v < low || v > high) throw Bad{what + " is out of range"};
    return v;
}

std::string text(const json& value, const std::string& what) {
    if (!value.is_string()) throw Bad{what + " is not a text"};
    return value.get<std::string>();
}

bool flag(const json& value, const std::string& what) {
    if (value.is_boolean()) return value.get<bool>();
    // Events carry their flags as 1 or 0 and the start line as true or false, so both spellings
    // are read.
    if (value.is_number_integer() && (value.get<std::int64_t>() == 0 || value.get<std::int64_t>() == 1)) return value.get<std::int64_t>() == 1;
    throw Bad{what + " is not true or false"};
}

/// A float as the shortest decimal that reads back as the same float (0.3, not
/// 0.30000001192092896): smaller files, the same value.
json shortFloat(float value) {
    char text[32];
    // to_chars writes no terminator, so the text is cut at the returned end. Reading it back as a
    // double lets the JSON writer print the short form: 0.3f becomes "0.3" and is stored as 0.3.
    const auto written = std::to_chars(text, text + sizeof text, value);
    return json(std::strtod(std::string(text, written.ptr).c_str(), nullptr));
}

/// Coordinates of pointers and screens: far past any screen, never a NaN or an infinity.
constexpr double kMaxPixels = 1e6;

json eventJson(const Event& e) {
    switch (e.kind) {
        // The step is already a double and goes out at full precision, since rounding it would
        // change the replayed simulation.
        case Event::Kind::Dt: return {"dt", e.dt};
        case Event::Kind::Screen:
            return {"screen", shortFloat(e.values.x), shortFloat(e.values.y), shortFloat(e.insets.x), shortFloat(e.insets.y),
                    shortFloat(e.insets.z), shortFloat(e.insets.w)};
        case Event::Kind::Key: return {"key", std::string(engine::keyName(e.key)), e.value ? 1 : 0};
        case Event::Kind::PointerDown: return {"down", e.id, shortFloat(e.values.x), shortFloat(e.values.y)};
        case Event::Kind::PointerMove: return {"move", e.id, shortFloat(e.values.x), shortFloat(e.values.y)};
        case Event::Kind::PointerUp: return {"up", e.id, shortFloat(e.values.x), shortFloat(e.values.y)};
        case Event::Kind::Tilt: return {"tilt", shortFloat(e.values.x), shortFloat(e.values.y), shortFloat(e.values.z)};
        case Event::Kind::Pause: return {"pause", e.value ? 1 : 0};
        case Event::Kind::Focus: return {"focus", e.value ? 1 : 0};
        case Event::Kind::Shell:
        case Event::Kind::Answer: {
            json out = {e.kind == Event::Kind::Shell ? "shell" : "answer", e.message.method, e.message.argument};
            // An empty list is left out, so these events have three or four items; parseEvent
            // accepts both.
            if (!e.message.list.empty()) out.push_back(e.message.list);
            return out;
        }
        case Event::Kind::Run: return {"run", e.line};
    }
    return nullptr;
}

Event parseEvent(const json& value) {
    if (!value.is_array() || value.empty() || !value[0].is_string()) throw Bad{"an event is not a list that starts with its kind"};
    const std::string kind = value[0].get<std::string>();
    // n counts the kind itself, and the message counts only what follows it: arity(3) for a key
    // says it takes 2 values.
    const auto arity = [&](std::size_t n) {
        if (value.size() != n) throw Bad{"a \"" + kind + "\" event takes " + std::to_string(n - 1) + " values"};
    };
    Event e;
    if (kind == "dt") {
        arity(2);
        e.kind = Event::Kind::Dt;
        // The lower bound keeps a zero or negative step from reaching the engine.
        e.dt = number(value[1], "a frame's step", 1e-4, 1.0);
    } else if (kind == "screen") {
        arity(7);
        e.kind = Event::Kind::Screen;
        e.values.x = static_cast<float>(number(value[1], "the screen's width", 1, kMaxPixels));
        e.values.y = static_cast<float>(number(value[2], "the screen's height", 1, kMaxPixels));
        // Items 1 and 2 are the width and height, so the four insets are items 3 to 6.
        for (int i = 0; i < 4; ++i) e.insets[i] = static_cast<float>(number(value[3 + i], "a safe-area inset", 0, kMaxPixels));
    } else if (kind == "key") {
        arity(3);
        e.kind = Event::Kind::Key;
        const auto key = engine::keyFromName(text(value[1], "a key"));
        // The name was checked as text on the line before, so get cannot throw here.
        if (!key) throw Bad{"\"" + value[1].get<std::string>() + "\" is not a key"};
        e.key = *key;
        e.value = flag(value[2], "a key's state");
    } else if (kind == "down" || kind == "move" || kind == "up") {
        arity(4);
        e.kind = kind == "down" ? Event::Kind::PointerDown : kind == "move" ? Event::Kind::PointerMove : Event::Kind::PointerUp;
        e.id = static_cast<int>(whole(value[1], "a pointer's id", -(1 << 30), 1 << 30));
        e.values.x = static_cast<float>(number(value[2], "a pointer's x", -kMaxPixels, kMaxPixels));
        e.values.y = static_cast<float>(number(value[3], "a pointer's y", -kMaxPixels, kMaxPixels));
    } else if (kind == "tilt") {
        arity(4);
        e.kind = Event::Kind::Tilt;
        for (int i = 0; i < 3; ++i) e.values[i] = static_cast<float>(number(value[1 + i], "an acceleration", -1000, 1000));
    } else if (kind == "pause" || kind == "focus") {
        arity(2);
        e.kind = kind == "pause" ? Event::Kind::Pause : Event::Kind::Focus;
        e.value = flag(value[1], "a notice's value");
    } else if (kind == "shell" || kind == "answer") {
        if (value.size() != 3 && value.size() != 4) throw Bad{"a \"" + kind + "\" event takes a method, an argument and perhaps a list"};
        e.kind = kind == "shell" ? Event::Kind::Shell : Event::Kind::Answer;
        e.message.method = text(value[1], "a shell callback's method");
        e.message.argument = text(value[2], "a shell callback's argument");
        if (value.size() == 4) {
            if (!value[3].is_array()) throw Bad{"a shell callback's list is not a list"};
            // Each item is checked separately; one that is not text refuses the whole recording.
            for (const json& item : value[3]) e.message.list.push_back(text(item, "an item of a shell callback's list"));
        }
    } else if (kind == "run") {
        arity(2);
        e.kind = Event::Kind::Run;
        e.line = text(value[1], "a command");
        std::size_t bad = 0;
        // A newline is refused because an event holds exactly one script line. `bad` is only there
        // because isScriptText asks for it.
        if (e.line.empty() || e.line.find('\n') != std::string::npos || !isScriptText(e.line, bad)) throw Bad{"a command is not one line of text"};
    } else {
        throw Bad{"\"" + kind + "\" is not a kind of event"};
    }
    return e;
}

// A stored value as {"bool"|"int"|"float"|"text": value}.
json valueJson(const services::Value& value) {
    // The type's name travels with the value so that parseValue restores the same alternative of
    // the variant: {"int": 5} comes back as a 32-bit integer and not as a float.
    return std::visit(
        [](const auto& v) -> json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) return {{"bool", v}};
            else if constexpr (std::is_same_v<T, std::int32_t>) return {{"int", v}};
            else if constexpr (std::is_same_v<T, float>) return {{"float", v}};
            else return {{"text", v}};
        },
        value);
}

services::Value parseValue(const json& value, const std::string& what) {
    // Exactly one entry is required, which also makes the two begin() calls below valid.
    if (!value.is_object() || value.size() != 1) throw Bad{what + " is not one typed value"};
    const std::string type = value.begin().key();
    const json& v = value.begin().value();
    if (type == "bool") return flag(v, what);
    if (type == "int") return static_cast<std::int32_t>(whole(v, what, INT32_MIN, INT32_MAX));
    if (type == "float") {
        // The range is checked while the value is still a double, since converting one beyond a
        // float's range is undefined.
        const double d = number(v, what, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
        return static_cast<float>(d);
    }
    if (type == "text") {
        std::string t = text(v, what);
        if (t.size() > kMaxDataFileBytes) throw Bad{what + " is too long"};
        return t;
    }
    throw Bad{what + " has the unknown type \"" + type + "\""};
}

json startJson(const Start& s) {
    json data = json::object();
    // Files may hold bytes that are not valid text, which JSON cannot carry, so their contents are
    // written in hexadecimal at two characters a byte.
    for (const auto& [name, bytes] : s.data) data[name] = toHex(bytes);
    json protectedValues = json::object();
    for (const auto& [name, value] : s.protectedValues) protectedValues[name] = valueJson(value);
    // Optional settings that are unset are written as null, never left out, because parseStart
    // demands that each key be present.
    return {{"mode", s.mode ? json(*s.mode) : json(nullptr)},
            {"dt", s.dt},
            {"seed", s.seed ? json(*s.seed) : json(nullptr)},
            {"drawSeed", s.drawSeed},
            {"shell", s.shell},
            {"ads", s.ads ? json(*s.ads) : json(nullptr)},
            {"trafficCars", s.trafficCars ? json(*s.trafficCars) : json(nullptr)},
            {"timeZone", {{"utcOffsetHours", s.timeZone.utcOffsetHours}, {"daylightSaving", s.timeZone.daylightSaving}}},
            {"development", s.development},
            {"wallClockMs", s.wallClockMs},
            {"data", data},
            {"protected", protectedValues}};
}

Start parseStart(const json& value) {
    if (!value.is_object()) throw Bad{"\"start\" is not an object"};
    Start s;
    // Reading a start applies nothing: the values are checked and collected in `s`, and the first
    // bad one throws, so no half-read start gets out.
    const json& mode = field(value, "mode");
    if (!mode.is_null()) {
        s.mode = text(mode, "the mode");
        if (*s.mode != "free" && *s.mode != "traffic" && *s.mode != "checkpoint") throw Bad{"\"" + *s.mode + "\" is not a game mode"};
    }
    s.dt = number(field(value, "dt"), "the step", 1e-4, 1.0);
    // The bounds are those of an unsigned 32-bit number, so the cast keeps the value; null leaves
    // the seed unset.
    if (const json& seed = field(value, "seed"); !seed.is_null()) s.seed = static_cast<std::uint32_t>(whole(seed, "the seed", 0, 4294967295LL));
    s.drawSeed = static_cast<std::uint32_t>(whole(field(value, "drawSeed"), "the draw seed", 0, 4294967295LL));
    s.shell = text(field(value, "shell"), "the shell");
    if (const json& ads = field(value, "ads"); !ads.is_null()) {
        s.ads = text(ads, "the ads' outcome");
        if (*s.ads != "fill" && *s.ads != "nofill" && *s.ads != "fail") throw Bad{"\"" + *s.ads + "\" is not an ads outcome"};
    }
    if (const json& cars = field(value, "trafficCars"); !cars.is_null()) s.trafficCars = static_cast<int>(whole(cars, "the traffic cars", 0, 200));
    const json& zone = field(value, "timeZone");
    if (!zone.is_object()) throw Bad{"\"timeZone\" is not an object"};
    s.timeZone.utcOffsetHours = number(field(zone, "utcOffsetHours"), "the time zone's offset", -14, 14);
    s.timeZone.daylightSaving = flag(field(zone, "daylightSaving"), "the time zone's daylight saving");
    s.development = flag(field(value, "development"), "the development flag");
    s.wallClockMs = whole(field(value, "wallClockMs"), "the wall clock", 0, std::int64_t{1} << 50);
    const json& data = field(value, "data");
    if (!data.is_object()) throw Bad{"\"data\" is not an object"};
    for (const auto& [name, bytes] : data.items()) {
        // Only plain file names: a recording never writes outside the directory it is given.
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
            name.find('\0') != std::string::npos) {
            throw Bad{"\"" + name + "\" is not a file name"};
        }
        std::string raw = fromHex(text(bytes, "a data file"), "the data file " + name);
        // The limit applies to the decoded bytes, not to the hexadecimal text, which is twice as
        // long.
        if (raw.size() > kMaxDataFileBytes) throw Bad{"the data file " + name + " is too large"};
        s.data[name] = std::move(raw);
    }
    // Recordings made before the protected entries were kept apart have none.
    if (value.contains("protected")) {
        const json& values = value["protected"];
        if (!values.is_object()) throw Bad{"\"protected\" is not an object"};
        for (const auto& [name, stored] : values.items()) {
            // The message shows at most 64 characters of the name, so an overlong one does not
            // fill the log.
            if (name.empty() || name.size() > 256) throw Bad{"\"" + name.substr(0, 64) + "\" is not a stored setting's name"};
            s.protectedValues[name] = parseValue(stored, "the stored setting " + name);
        }
    }
    return s;
}

// The negative indent keeps the value on one line, which the line-by-line reader depends on.
// Invalid UTF-8 is replaced; the library's default handling would throw.
std::string lineJson(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

// ----- reading -----

Result<Recording> parseRecording(std::string_view content, std::string_view file) {
    const std::string name(file);
    // The shift by 20 turns bytes into MiB for the message.
    if (content.size() > kMaxFileBytes) return makeError(name + ": the recording is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB");
    Recording recording;
    bool haveHeader = false;
    bool ended = false;
    std::size_t lineNumber = 0;
    std::size_t at = 0;
    while (at < content.size()) {
        // For a last line without a newline find gives npos, and min turns that into the end of
        // the content. With "a\nb" the first line ends at 1 and `at` becomes 2; the second ends at
        // 3 and `at` becomes 4, which stops the loop.
        const std::size_t end = std::min(content.find('\n', at), content.size());
        std::string_view line = content.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        // Files saved with carriage returns at the line ends are read too.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Blank lines are skipped after being counted, so the number in a message matches the line
        // in an editor.
        if (line.empty()) continue;
        const std::string where = name + ":" + std::to_string(lineNumber) + ": ";
        if (ended) return makeError(where + "there is more after the end line");
        // The depth is measured on the text, before the parser builds anything from a deeply
        // nested line.
        if (engine::jsonNestingDepth(line, kMaxDepth) > kMaxDepth) {
            return makeError(where + "the line nests deeper than " + std::to_string(kMaxDepth) + " levels");
        }
        // With exceptions turned off, a syntax error comes back as a discarded value and not as a
        // throw past the handler below, which catches only Bad.
        json value = json::parse(line, nullptr, false);
        if (value.is_discarded()) {
            if (!haveHeader) return makeError(name + ": not a drivesim recording (the first line is not JSON)");
            return makeError(where + "the line is not JSON");
        }
        try {
            if (!value.is_object()) throw Bad{"the line is not a JSON object"};
            if (!haveHeader) {
                // The format is checked first, then the version, then the other fields. A
                // recording of another version is thus reported as such, and not as one with a
                // missing field.
                if (!value.contains("format") || value["format"] != kFormat) {
                    return makeError(name + ": not a drivesim recording (its first line has no \"format\": \"" + kFormat + "\")");
                }
                const json& version = field(value, "version");
                if (!version.is_number_integer() || version.get<std::int64_t>() < 1) throw Bad{"\"version\" is not a version number"};
                if (version.get<std::int64_t>() != kVersion) {
                    return makeError(name + ": the recording's format version " + version.dump() + " is not the one this drivesim reads (" +
                                     std::to_string(kVersion) + ")");
                }
                recording.hashEvery = static_cast<int>(whole(field(value, "hashEvery"), "hashEvery", 1, 1 << 30));
                recording.start = parseStart(field(value, "start"));
                haveHeader = true;
                continue;
            }
            if (value.contains("end")) {
                recording.endFrames = whole(value["end"], "the end's frame count", 0, std::int64_t{1} << 50);
                recording.endHash = parseHash(field(value, "hash"), "the end's hash");
                // The test is "greater than" and not "at least", because finish may write a last
                // line of events numbered with the end's own count. After 100 frames, 0 to 99,
                // both that line and the end line say 100.
                if (!recording.frames.empty() && recording.frames.back().frame > recording.endFrames) {
                    throw Bad{"a frame comes after the end"};
                }
                ended = true;
                continue;
            }
            Frame frame;
            frame.frame = whole(field(value, "f"), "the frame", 0, std::int64_t{1} << 50);
            // Strictly rising numbers are needed because the player looks only at its next entry.
            // Gaps are normal: the recorder writes nothing for a frame without events or hash.
            if (!recording.frames.empty() && frame.frame <= recording.frames.back().frame) throw Bad{"the frames are not in order"};
            if (auto it = value.find("e"); it != value.end()) {
                if (!it->is_array()) throw Bad{"\"e\" is not a list of events"};
                for (const json& event : *it) frame.events.push_back(parseEvent(event));
            }
            // Without "h" the hash stays unset, and the player doesn't compare that frame.
            if (auto it = value.find("h"); it != value.end()) frame.hash = parseHash(*it, "the frame's hash");
            recording.frames.push_back(std::move(frame));
        } catch (const Bad& bad) {
            return makeError(where + bad.what);
        }
    }
    if (!haveHeader) return makeError(name + ": not a drivesim recording (it is empty)");
    // The end line comes last in a recording, so its absence shows that writing stopped early.
    // Whatever is returned below has both header and end.
    if (!ended) return makeError(name + ": the recording has no end line (it was cut short)");
    return recording;
}

Result<Recording> readRecording(const std::filesystem::path& file) {
    auto content = engine::readRegularFile(file, kMaxFileBytes);
    if (!content) {
        // Too large a file gets the same wording as in parseRecording; other read errors keep
        // their own message.
        if (content.error().code == EFBIG) {
            return makeError(file.string() + ": the recording is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB");
        }
        return makeError(file.string() + ": cannot read the recording (" + content.error().message + ")");
    }
    return parseRecording(*content, file.string());
}

// ----- the state hash -----

namespace {
struct Fnv {
    std::uint64_t value = 1469598103934665603ull;
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            // The exclusive or comes before the multiplication, so each byte affects everything
            // after it. The two numbers and this order decide the hashes already written in
            // recordings; a change here makes those recordings differ on replay.
            value ^= p[i];
            value *= 1099511628211ull;
        }
    }
    void floats(const float* data, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            // -0 and 0 are the same state; every other value counts bit for bit.
            float f = data[i] == 0.0f ? 0.0f : data[i];
            std::uint32_t bits;
            // Copies the float's bits into an integer, the defined way to look at them.
            std::memcpy(&bits, &f, sizeof bits);
            bytes(&bits, sizeof bits);
        }
    }
};
}  // namespace

std::uint64_t stateHash(const engine::Engine& engine, const nlohmann::json& gameSection) {
    Fnv h;
    // The hash depends on the order in which the bodies are found as well as on their values, so
    // both runs have to find them in the same order.
    for (const physics::RigidBody* body : engine.findComponents<physics::RigidBody>()) {
        const std::string& name = body->entity().name();
        // The terminating zero is hashed too, which marks where the name stops and the numbers
        // begin.
        h.bytes(name.data(), name.size() + 1);
        const glm::vec3 position = body->entity().transform().position();
        const glm::quat rotation = body->entity().transform().rotation();
        const glm::vec3 velocity = body->velocity();
        const glm::vec3 angular = body->angularVelocity();
        // Thirteen floats: three for the position, four for the rotation and three for each
        // velocity. Their order is part of the hash.
        const std::array<float, 13> values = {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w,
                                              velocity.x, velocity.y, velocity.z, angular.x,  angular.y,  angular.z};
        h.floats(values.data(), values.size());
    }
    // The library keeps an object's keys sorted, so the order in which the section was filled does
    // not change the text.
    const std::string game = gameSection.dump(-1, ' ', false, json::error_handler_t::replace);
    h.bytes(game.data(), game.size());
    return h.value;
}

// ----- the data directory -----

namespace {
bool keptInRecording(const std::string& name) {
    // Leaves out the lock, the key file and names that contain one of the three markers anywhere,
    // so "prefs.tmp-1" is not kept.
    return name != "drivesim.lock" && name.find(".tmp-") == std::string::npos && name.find(".damaged-") == std::string::npos &&
           name.find(".wrong-key-") == std::string::npos && name != services::Stores::kKeyFileName;
}
}  // namespace

Result<DataSnapshot> snapshotDataDirectory(const std::filesystem::path& directory) {
    DataSnapshot out;
    std::error_code ec;
    // A directory that does not exist gives an empty snapshot and no error.
    if (!std::filesystem::exists(directory, ec)) return out;

    // The protected entries are read with the directory's key and kept as values: the key itself
    // never goes into a recording, and the plain store is kept without the encrypted entries.
    std::optional<std::string> plainStore;
    if (std::filesystem::exists(directory / services::Stores::kPrefsFileName, ec)) {
        auto stores = services::Stores::open({directory, std::nullopt});
        if (!stores) return makeError("the data directory's stores cannot be kept in the recording (" + stores.error().message + ")");
        services::ProtectedPrefs& protectedStore = (*stores)->protectedPrefs();
        // The dereference relies on the name coming from keys() of the same store just before.
        for (const std::string& name : protectedStore.keys()) out.protectedValues[name] = *protectedStore.find(name);
        services::Prefs plain;
        const services::Prefs& stored = (*stores)->prefs();
        for (const std::string& key : stored.keys()) {
            if (!services::ProtectedPrefs::isProtectedKey(key)) plain.set(key, *stored.find(key));
        }
        // These bytes stand in for the preferences file when the loop below reaches it, so the
        // file on disk is not copied with its encrypted entries.
        plainStore = plain.snapshot();
    }

    // An error while listing ends the loop through `ec` and is reported after it, so a partly
    // listed directory is not returned as complete.
    for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        // The type query has its own error code, so a file that cannot be queried is skipped
        // without ending the listing. Subdirectories are skipped too.
        if (!it->is_regular_file(typeError) || !keptInRecording(name)) continue;
        if (name == services::Stores::kPrefsFileName && plainStore) {
            out.files[name] = *plainStore;
            continue;
        }
        // The size limit is the one parseStart applies, so a file kept here is not refused for its
        // size on reading.
        auto bytes = engine::readRegularFile(it->path(), kMaxDataFileBytes);
        if (!bytes) {
            return makeError("the data directory's " + name + " cannot be kept in the recording (" + bytes.error().message + ")");
        }
        out.files[name] = std::move(*bytes);
    }
    if (ec) return makeError("the data directory " + directory.string() + " cannot be read: " + ec.message());
    return out;
}

// Files of the same name are overwritten, and others already in the directory stay as they are. A
// failure part of the way leaves the files written so far.
Result<void> restoreDataDirectory(const std::filesystem::path& directory, const std::map<std::string, std::string>& files,
                                  const std::map<std::string, services::Value>& protectedValues) {
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec) return makeError("cannot make " + directory.string() + ": " + ec.message());
    for (const auto& [name, bytes] : files) {
        std::ofstream out(directory / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        // Checked after close, so that a failed open, write or final flush all show in this one
        // test.
        if (!out) return makeError("cannot write " + (directory / name).string());
    }
    if (protectedValues.empty()) return {};
    // The stores are opened only after the files are written, so that the protected entries join
    // the restored preferences. Done the other way round, writing the plain preferences file would
    // replace the one that holds them.
    auto stores = services::Stores::open({directory, std::nullopt});
    if (!stores) return makeError("cannot store the recording's settings in " + directory.string() + ": " + stores.error().message);
    for (const auto& [name, value] : protectedValues) (*stores)->protectedPrefs().set(name, value);
    // The values have to be flushed before `stores` goes out of scope, since only here can a
    // failed write be returned to the caller.
    if (auto flushed = (*stores)->flush(); !flushed) {
        return makeError("cannot store the recording's settings in " + directory.string() + ": " + flushed.error().message);
    }
    return {};
}

// ----- which commands are kept as lines -----

bool keptAtItsBoundary(std::string_view command) {
    // Input (the input service's queue), the shell's callbacks, the application's notices, and
    // the commands that only look or wait.
    static constexpr std::string_view kinds[] = {"key",  "tap",   "press", "release",      "drag",      "tilt",       "back",
                                                 "slide", "shell", "shell-screen", "focus", "app",       "wait",       "wait-until",
                                                 "expect", "expect-log", "expect-quit", "quit", "screenshot"};
    for (std::string_view kind : kinds) {
        // The whole word has to match, so a command missing from the list, a newly added one
        // included, gives false.
        if (kind == command) return true;
    }
    return false;
}

// ----- recording -----

Result<std::unique_ptr<SessionRecorder>> SessionRecorder::open(const std::filesystem::path& file, const Start& start, int hashEvery) {
    std::unique_ptr<SessionRecorder> recorder(new SessionRecorder(file, hashEvery));
    // An existing file of that name is emptied.
    recorder->out_.open(file, std::ios::binary | std::ios::trunc);
    if (!recorder->out_) return makeError("cannot write the recording to " + file.string() + ": " + std::strerror(errno));
    const json header = {{"format", kFormat}, {"version", kVersion}, {"hashEvery", hashEvery}, {"start", startJson(start)}};
    recorder->out_ << lineJson(header) << '\n';
    // The header already holds the first step, so frameStarting writes a dt event only once the
    // step differs from it.
    recorder->lastDt_ = start.dt;
    if (!recorder->out_) return makeError("cannot write the recording to " + file.string());
    return recorder;
}

SessionRecorder::~SessionRecorder() { detach(); }

void SessionRecorder::attach(engine::Engine& engine) {
    engine_ = &engine;
    // The observers capture `this`, so they have to be removed before the recorder goes away. The
    // destructor does that through detach, which needs the engine to be still alive.
    engine.input().setObserver([this](const std::vector<engine::Input::Event>& events, glm::vec3 acceleration) { onInput(events, acceleration); });
    engine.setApplicationNoticeObserver([this](bool pause, bool value) {
        Event e;
        e.kind = pause ? Event::Kind::Pause : Event::Kind::Focus;
        e.value = value;
        events_.push_back(e);
    });
    if (services::ShellBridge* bridge = services::ShellBridge::of(engine)) {
        bridge->setObserver([this](const services::ShellMessage& message) {
            Event e;
            // A message seen during a frame is an answer, which the player hands over through its
            // shell within the same frame. One seen between frames is a callback, which it
            // delivers before the frame.
            e.kind = inFrame_ ? Event::Kind::Answer : Event::Kind::Shell;
            e.message = message;
            events_.push_back(std::move(e));
        });
    }
}

void SessionRecorder::detach() {
    // A repeated call, such as the destructor's after an explicit detach, does nothing.
    if (!engine_) return;
    engine_->input().setObserver(nullptr);
    engine_->setApplicationNoticeObserver(nullptr);
    if (services::ShellBridge* bridge = services::ShellBridge::of(*engine_)) bridge->setObserver(nullptr);
    engine_ = nullptr;
}

void SessionRecorder::onInput(const std::vector<engine::Input::Event>& events, glm::vec3 acceleration) {
    const engine::Application& app = engine_->application();
    const glm::ivec2 screen(app.screenWidth(), app.screenHeight());
    // Size and insets share one event, because the player sets both, so a change in either writes
    // the two together.
    if (screen != lastScreen_ || app.safeAreaInsets() != lastInsets_) {
        Event e;
        e.kind = Event::Kind::Screen;
        e.values = glm::vec4(static_cast<float>(screen.x), static_cast<float>(screen.y), 0.0f, 0.0f);
        e.insets = app.safeAreaInsets();
        events_.push_back(e);
        lastScreen_ = screen;
        lastInsets_ = app.safeAreaInsets();
    }
    // Only a change is written; the player leaves the last acceleration in force until the next
    // tilt event.
    if (acceleration != lastTilt_) {
        Event e;
        e.kind = Event::Kind::Tilt;
        e.values = glm::vec4(acceleration, 0.0f);
        events_.push_back(e);
        lastTilt_ = acceleration;
    }
    for (const engine::Input::Event& in : events) {
        Event e;
        e.id = in.id;
        // Key events take the position along too, but eventJson writes only their name and state.
        e.values = glm::vec4(in.position, 0.0f, 0.0f);
        switch (in.kind) {
            case engine::Input::Event::KeyEvent:
                e.kind = Event::Kind::Key;
                e.key = in.key;
                e.value = in.down;
                break;
            case engine::Input::Event::PointerDown: e.kind = Event::Kind::PointerDown; break;
            case engine::Input::Event::PointerMove: e.kind = Event::Kind::PointerMove; break;
            case engine::Input::Event::PointerUp: e.kind = Event::Kind::PointerUp; break;
        }
        // Values outside the enumeration's real keys are dropped, since parseEvent refuses a whole
        // recording over a key it cannot name.
        if (e.kind == Event::Kind::Key && (e.key == engine::Key::None || e.key >= engine::Key::Count)) continue;
        events_.push_back(e);
    }
}

void SessionRecorder::noteCommand(const std::string& line) {
    Event e;
    e.kind = Event::Kind::Run;
    e.line = line;
    // The command joins the same list as input and notices, so the replay runs it at its place
    // among them.
    events_.push_back(std::move(e));
}

void SessionRecorder::frameStarting(double dt) {
    // An exact comparison is meant: any difference in the step, however small, has to reach the
    // replay.
    if (dt != lastDt_) {
        Event e;
        e.kind = Event::Kind::Dt;
        e.dt = dt;
        events_.push_back(e);
        lastDt_ = dt;
    }
    // Set last, just before the frame runs, because from here on the shell observer files messages
    // as answers.
    inFrame_ = true;
}

void SessionRecorder::frameEnded(const std::function<std::uint64_t()>& hash) {
    inFrame_ = false;
    // Frames count from 0, hence the added one: with hashEvery 60 the hashed frames are 59, 119
    // and so on. A hashEvery of 0 would divide by zero.
    const bool hashed = (frame_ + 1) % hashEvery_ == 0;
    if (!events_.empty() || hashed) {
        json line = {{"f", frame_}};
        if (!events_.empty()) {
            json list = json::array();
            for (const Event& e : events_) list.push_back(eventJson(e));
            line["e"] = std::move(list);
        }
        // The callback is called only for frames that are due, so the other frames don't pay for a
        // hash.
        if (hashed) line["h"] = hashText(hash());
        out_ << lineJson(line) << '\n';
        events_.clear();
    }
    ++frame_;
}

Result<void> SessionRecorder::finish(std::uint64_t hash) {
    // Later calls succeed without writing, which keeps a second end line out of the file; the
    // reader refuses anything after the first.
    if (finished_) return {};
    finished_ = true;
    // What the script did after the last frame (a last place-car before `quit`) is in the final
    // state: kept as a line of the frame that never ran, which a replay applies before it ends.
    if (!events_.empty()) {
        json list = json::array();
        for (const Event& e : events_) list.push_back(eventJson(e));
        out_ << lineJson(json{{"f", frame_}, {"e", std::move(list)}}) << '\n';
        events_.clear();
    }
    out_ << lineJson(json{{"end", frame_}, {"hash", hashText(hash)}}) << '\n';
    // Closing flushes what is still buffered, so the test below also catches a disk that filled up
    // at the end.
    out_.close();
    if (!out_) return makeError("cannot write the recording to " + file_.string());
    return {};
}

// ----- playback -----

class TapeShell final : public services::NativeShell {
public:
    std::string_view kind() const override { return "replay"; }
    // Calls from the game go nowhere; the replies come from the recording.
    void call(const services::ShellCall&) override {}
    void update(double, bool, std::size_t, std::vector<services::ShellMessage>& out) override {
        // Every answer the recorded frame handed over, whatever the per-frame cap: the cap was
        // already applied when they were recorded (and the fallback's own answers count too).
        for (auto& message : answers) out.push_back(std::move(message));
        // The loop moved the contents out but left the emptied messages in the list, and they
        // would be handed over again in the next frame.
        answers.clear();
    }
    std::vector<services::ShellMessage> answers;
};

// The step is read through the member, because the parameter has been moved from by then. The
// recording must not be null.
SessionPlayer::SessionPlayer(std::shared_ptr<const Recording> recording) : recording_(std::move(recording)), dt_(recording_->start.dt) {}

SessionPlayer::~SessionPlayer() { detach(); }

void SessionPlayer::attach(engine::Engine& engine, const ScriptCommands& commands) {
    engine_ = &engine;
    commands_ = &commands;
    if (services::ShellBridge* bridge = services::ShellBridge::of(engine)) {
        auto shell = std::make_unique<TapeShell>();
        // The bridge owns the shell, and shell_ only borrows it to fill in answers. Without a
        // bridge it stays unset and recorded answers are dropped.
        shell_ = shell.get();
        bridge->replaceShell(std::move(shell));
    }
}

void SessionPlayer::detach() {
    // Commands still waiting are dropped unfinished. The replaced shell stays in the bridge; only
    // the pointer to it is forgotten.
    running_.clear();
    engine_ = nullptr;
    shell_ = nullptr;
}

void SessionPlayer::beforeFrame(ScriptContext& ctx) {
    // The commands still going run first, as the script ran the step it was waiting on.
    for (auto it = running_.begin(); it != running_.end();) {
        const ScriptStep::Outcome outcome = (*it)->run(ctx);
        // A waiting command keeps its place and runs again before the next frame. A failed one is
        // logged and removed, and the replay goes on.
        if (outcome.status == ScriptStep::Status::Wait) {
            ++it;
            continue;
        }
        if (outcome.status == ScriptStep::Status::Failed) engine::logWarning("The replayed \"" + (*it)->where + "\" failed: " + outcome.message);
        it = running_.erase(it);
    }
    // Comparing the next entry alone is enough because the frames rise strictly. next_ moves on in
    // afterFrame, which still needs this entry for its hash.
    if (next_ >= recording_->frames.size() || recording_->frames[next_].frame != frame_) return;
    engine::Engine& engine = *engine_;
    engine::Input& input = engine.input();
    for (const Event& e : recording_->frames[next_].events) {
        switch (e.kind) {
            // The step holds until the next dt event, as the recorder writes only changes.
            case Event::Kind::Dt: dt_ = e.dt; break;
            case Event::Kind::Screen:
                engine.application().setScreenSize(static_cast<int>(e.values.x), static_cast<int>(e.values.y));
                engine.application().setSafeAreaInsets(e.insets);
                break;
            case Event::Kind::Key: input.queueKey(e.key, e.value); break;
            case Event::Kind::PointerDown: input.queuePointerDown(e.id, {e.values.x, e.values.y}); break;
            case Event::Kind::PointerMove: input.queuePointerMove(e.id, {e.values.x, e.values.y}); break;
            case Event::Kind::PointerUp: input.queuePointerUp(e.id, {e.values.x, e.values.y}); break;
            case Event::Kind::Tilt: input.setAcceleration(glm::vec3(e.values)); break;
            case Event::Kind::Pause: engine.setApplicationPaused(e.value); break;
            case Event::Kind::Focus: engine.setApplicationFocused(e.value); break;
            case Event::Kind::Shell:
                if (services::ShellBridge* bridge = services::ShellBridge::of(engine)) bridge->deliver(e.message);
                break;
            case Event::Kind::Answer:
                // Only queued here: the shell hands the answers over when it is updated, as it did
                // in the recorded frame.
                if (shell_) shell_->answers.push_back(e.message);
                break;
            case Event::Kind::Run: {
                auto line = splitScriptLine(e.line);
                // A line that cannot be split, an empty one and an unknown command all end without
                // a parser and are logged below.
                const ScriptCommands::Parser* parser = line && !line->words.empty() ? commands_->find(line->words[0]) : nullptr;
                auto step = parser ? (*parser)(*line) : engine::Result<std::unique_ptr<ScriptStep>>(makeError("an unknown command"));
                if (!step) {
                    engine::logWarning("The recorded command \"" + e.line + "\" cannot run: " + step.error().message);
                    break;
                }
                (*step)->where = e.line;
                const ScriptStep::Outcome outcome = (*step)->run(ctx);
                if (outcome.status == ScriptStep::Status::Wait) {
                    // Its next run comes at the top of the following beforeFrame, ahead of that
                    // frame's events.
                    running_.push_back(std::move(*step));
                } else if (outcome.status == ScriptStep::Status::Failed) {
                    engine::logWarning("The replayed \"" + e.line + "\" failed: " + outcome.message);
                }
                break;
            }
        }
    }
}

void SessionPlayer::afterFrame(const std::function<std::uint64_t()>& hash) {
    if (next_ < recording_->frames.size() && recording_->frames[next_].frame == frame_) {
        const Frame& frame = recording_->frames[next_];
        // Only the first difference is kept, as it is the one that shows where the runs parted.
        // After it the hash is no longer computed.
        if (frame.hash && !difference_) {
            const std::uint64_t now = hash();
            if (now != *frame.hash) difference_ = Difference{frame_, now, *frame.hash};
        }
        // Moves on even when the entry had no hash; otherwise the player would stay on this frame
        // and apply nothing more.
        ++next_;
    }
    // Counts every frame, also those without an entry, to stay level with the numbers the recorder
    // wrote.
    ++frame_;
}

}  // namespace replay
