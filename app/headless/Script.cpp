/*
 * Turns script text into a list of steps and runs them against a live engine. Parsing splits a
 * line into words, looks the first one up in the command table and lets that command's parser
 * build a step, so bad syntax is reported with file and line before anything runs. Script::advance
 * then runs the steps in order until one waits, fails or asks to quit, and a waiting step is run
 * again by the next call. Steps that wait fix their target on their first run and keep it as a
 * member, so a step object serves a single pass. Checks on game state read their values through
 * Report::buildFor and Report::lookup.
 */
#include "headless/Script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "headless/Report.h"
#include "platform/engine/Utf8.h"

using engine::makeError;
using engine::Result;

// ----- words and values -----

Result<ScriptLine> splitScriptLine(const std::string& line) {
    // Quoted words keep their quotes and backslashes, so that parseScriptValue can tell the text
    // "5" from the number 5. unquoteScriptWord takes them off later.
    ScriptLine out;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n) {
        while (i < n && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= n) break;
        std::string word;
        if (line[i] == '"') {
            word += line[i++];
            bool closed = false;
            while (i < n) {
                // A backslash takes the next character with it, so an escaped quote does not end
                // the text.
                if (line[i] == '\\' && i + 1 < n) {
                    word += line[i];
                    word += line[i + 1];
                    i += 2;
                    continue;
                }
                word += line[i];
                if (line[i++] == '"') {
                    closed = true;
                    break;
                }
            }
            if (!closed) return makeError("a quoted text is not closed");
        } else {
            while (i < n && !std::isspace(static_cast<unsigned char>(line[i]))) word += line[i++];
        }
        // `rest` is everything after the first word, trimmed at both ends but with inner spacing
        // and quotes intact, for commands such as expect-log that take free text.
        if (out.words.empty()) {
            std::size_t r = i;
            while (r < n && std::isspace(static_cast<unsigned char>(line[r]))) ++r;
            std::size_t e = n;
            while (e > r && std::isspace(static_cast<unsigned char>(line[e - 1]))) --e;
            out.rest = line.substr(r, e - r);
        }
        out.words.push_back(std::move(word));
    }
    return out;
}

std::string unquoteScriptWord(const std::string& word) {
    if (word.size() < 2 || word.front() != '"' || word.back() != '"') return word;
    std::string out;
    for (std::size_t i = 1; i + 1 < word.size(); ++i) {
        // The bound keeps the closing quote from being taken as an escaped character. The word
        // "a\"b" becomes a"b.
        if (word[i] == '\\' && i + 2 < word.size()) {
            out += word[++i];
        } else {
            out += word[i];
        }
    }
    return out;
}

namespace {
/// The words strtod reads as infinities or NaNs; scripts keep them as bare words.
bool spellsNonFinite(const std::string& word) {
    // The prefix test covers inf, infinity and nan in any letter case, with or without a sign. It
    // also matches a word such as info, so parseScriptNumber calls this after the word has read as
    // a number.
    std::string lower;
    for (char c : word) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!lower.empty() && (lower.front() == '+' || lower.front() == '-')) lower.erase(0, 1);
    return lower.starts_with("inf") || lower.starts_with("nan");
}

/// True when the whole word reads as a number (in range or not).
bool readsAsNumber(const std::string& word, double& value, bool& outOfRange) {
    // strtod stops at a NUL, so a word with one inside would look fully read if it were not
    // refused here.
    if (word.empty() || word.find('\0') != std::string::npos) return false;
    // strtod sets errno on a range error but does not clear it, so a stale ERANGE would be blamed
    // on this word.
    errno = 0;
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    if (!end || *end != '\0' || end == word.c_str()) return false;
    outOfRange = errno == ERANGE || !std::isfinite(value);
    return true;
}
}  // namespace

// The order of the tests picks the message: abc is not a number, inf is not finite, and 1e999 is
// out of range.
Result<double> parseScriptNumber(const std::string& word) {
    double value = 0.0;
    bool outOfRange = false;
    if (!readsAsNumber(word, value, outOfRange)) return makeError("\"" + word + "\" is not a number");
    if (spellsNonFinite(word)) return makeError(word + " is not a finite number");
    if (outOfRange) return makeError("the number " + word + " is out of range");
    return value;
}

Result<nlohmann::json> parseScriptValue(const std::string& word) {
    if (!word.empty() && word.front() == '"') return nlohmann::json(unquoteScriptWord(word));
    if (word == "true") return nlohmann::json(true);
    if (word == "false") return nlohmann::json(false);
    if (word == "null") return nlohmann::json(nullptr);
    double value = 0.0;
    bool outOfRange = false;
    // A bare word that is no number becomes text, so a name needs no quotes. A number that is too
    // large, such as 1e999, is an error and does not turn into text.
    if (spellsNonFinite(word) || !readsAsNumber(word, value, outOfRange)) return nlohmann::json(word);
    if (outOfRange) return makeError("the number " + word + " is out of range");
    return nlohmann::json(value);
}

bool parseScriptSeconds(const std::string& word, double& seconds) {
    // `seconds` is written on success alone, so a caller can preset a default and keep it. 2.5s
    // gives 2.5, while s, -1s and a plain 2.5 are refused.
    if (word.size() < 2 || word.back() != 's') return false;
    auto number = parseScriptNumber(word.substr(0, word.size() - 1));
    if (!number || *number < 0) return false;
    seconds = *number;
    return true;
}

bool isScriptText(std::string_view text, std::size_t& at) {
    const std::size_t nul = text.find('\0');
    // npos is the largest value, so the minimum is the first bad byte found by either test, and
    // npos when both find none.
    at = std::min(nul, engine::firstInvalidUtf8(text));
    return at == std::string_view::npos;
}

// ----- checks -----

namespace {
struct OpName {
    const char* text;
    ReportCheck::Op op;
};
constexpr OpName kOps[] = {{"==", ReportCheck::Op::Eq}, {"!=", ReportCheck::Op::Ne}, {"<", ReportCheck::Op::Lt},
                           {"<=", ReportCheck::Op::Le}, {">", ReportCheck::Op::Gt},  {">=", ReportCheck::Op::Ge}};

const char* opText(ReportCheck::Op op) {
    for (const auto& o : kOps) {
        if (o.op == op) return o.text;
    }
    return "==";
}

bool jsonEqual(const nlohmann::json& a, const nlohmann::json& b) {
    // Script numbers are parsed as doubles, so a report's integer 3 equals both 3 and 3.0. A JSON
    // boolean is not a number, so true does not equal 1.
    if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
    return a == b;
}
}  // namespace

Result<ReportCheck> ReportCheck::parse(const std::vector<std::string>& words, std::size_t first) {
    // Words after the value are ignored here; the command parsers that call this check the word
    // count themselves.
    if (words.size() < first + 3) return makeError("expected PATH OP VALUE");
    ReportCheck check;
    check.path = words[first];
    bool known = false;
    for (const auto& o : kOps) {
        if (words[first + 1] == o.text) {
            check.op = o.op;
            known = true;
        }
    }
    if (!known) return makeError("unknown comparison \"" + words[first + 1] + "\" (==, !=, <, <=, >, >=)");
    auto value = parseScriptValue(words[first + 2]);
    if (!value) return makeError(value.error());
    check.value = std::move(*value);
    const bool ordering = check.op != Op::Eq && check.op != Op::Ne;
    // holds reads the value as a double for these operators, and get<double> throws on text, so
    // anything else is refused while the script is parsed.
    if (ordering && !check.value.is_number()) return makeError("only numbers compare with " + words[first + 1]);
    return check;
}

std::string ReportCheck::describe() const { return path + " " + opText(op) + " " + toJsonText(value); }

bool ReportCheck::holds(const nlohmann::json& report, std::string& why) const {
    const nlohmann::json* found = Report::lookup(report, path);
    // A missing path counts as null: with x absent, both `x == null` and `x != 3` hold, while the
    // ordering operators fail for want of a number.
    const nlohmann::json actual = found ? *found : nlohmann::json(nullptr);
    why = found ? "the value is " + toJsonText(actual) : "the report has no " + path;
    switch (op) {
        case Op::Eq: return jsonEqual(actual, value);
        case Op::Ne: return !jsonEqual(actual, value);
        default: break;
    }
    if (!actual.is_number()) {
        why = found ? "the value " + toJsonText(actual) + " is not a number" : "the report has no " + path;
        return false;
    }
    const double a = actual.get<double>();
    const double b = value.get<double>();
    switch (op) {
        case Op::Lt: return a < b;
        case Op::Le: return a <= b;
        case Op::Gt: return a > b;
        case Op::Ge: return a >= b;
        default: return false;
    }
}

// ----- the standard commands -----

namespace {
using Outcome = ScriptStep::Outcome;
using Status = ScriptStep::Status;

// Counts from the frame in which it first runs: wait 3 started at frame 100 is done at frame 103,
// and wait 0 is done at once. A negative target means not started yet.
class WaitFrames final : public ScriptStep {
public:
    explicit WaitFrames(std::int64_t frames) : frames_(frames) {}
    Outcome run(ScriptContext& ctx) override {
        // frames_ is at most Script::kMaxWaitFrames, so the target cannot overflow.
        if (target_ < 0) target_ = ctx.engine.frameCount() + frames_;
        return {ctx.engine.frameCount() >= target_ ? Status::Done : Status::Wait, {}};
    }

private:
    std::int64_t frames_;
    std::int64_t target_ = -1;
};

class WaitSeconds final : public ScriptStep {
public:
    explicit WaitSeconds(double seconds) : seconds_(seconds) {}
    Outcome run(ScriptContext& ctx) override {
        const double now = ctx.engine.time().realTime;
        if (deadline_ < 0) deadline_ = now + seconds_;
        // The small margin absorbs rounding in the clock, so a time of 2.4999999999 meets a
        // deadline of 2.5 and does not cost another frame.
        return {now + 1e-9 >= deadline_ ? Status::Done : Status::Wait, {}};
    }

private:
    double seconds_;
    double deadline_ = -1;
};

class WaitUntil final : public ScriptStep {
public:
    WaitUntil(ReportCheck check, double timeout) : check_(std::move(check)), timeout_(timeout) {}
    Outcome run(ScriptContext& ctx) override {
        const double now = ctx.engine.time().realTime;
        if (deadline_ < 0) deadline_ = now + timeout_;
        std::string why;
        // The check comes before the deadline test, so a value that turns right on the last frame
        // passes, and a timeout of 0s still gets one try.
        if (check_.holds(ctx.report.buildFor(check_.path), why)) return {Status::Done, {}};
        if (now >= deadline_) {
            return {Status::Failed, "timed out after " + std::to_string(timeout_) + " s waiting for " + check_.describe() + " (" + why + ")"};
        }
        return {Status::Wait, {}};
    }

private:
    ReportCheck check_;
    double timeout_;
    double deadline_ = -1;
};

// Queues the change without waiting for the game to take it. A key down line followed directly by
// key up queues both in one advance call, so a wait between them is what holds the key across
// frames.
class KeyStep final : public ScriptStep {
public:
    KeyStep(engine::Key key, bool down) : key_(key), down_(down) {}
    Outcome run(ScriptContext& ctx) override {
        ctx.engine.input().queueKey(key_, down_);
        return {};
    }

private:
    engine::Key key_;
    bool down_;
};

class Expect final : public ScriptStep {
public:
    explicit Expect(ReportCheck check) : check_(std::move(check)) {}
    Outcome run(ScriptContext& ctx) override {
        std::string why;
        if (check_.holds(ctx.report.buildFor(check_.path), why)) return {};
        return {Status::Failed, "expected " + check_.describe() + ", but " + why};
    }

private:
    ReportCheck check_;
};

class ExpectLog final : public ScriptStep {
public:
    explicit ExpectLog(std::string text) : text_(std::move(text)) {}
    Outcome run(ScriptContext& ctx) override {
        if (ctx.log.contains(text_)) return {};
        return {Status::Failed, "expected a log message containing \"" + text_ + "\""};
    }

private:
    std::string text_;
};

class Quit final : public ScriptStep {
public:
    Outcome run(ScriptContext& ctx) override {
        // advance tests this flag after the step and leaves its loop, so the lines after quit do
        // not run in that call.
        ctx.quitRequested = true;
        return {};
    }
};

// Waits for the game itself to ask to quit (the exit question answered, the channel's quit
// dialog): a script that ends the session as a player does ends with it.
class ExpectQuit final : public ScriptStep {
public:
    explicit ExpectQuit(double timeout) : timeout_(timeout) {}
    Outcome run(ScriptContext& ctx) override {
        const double now = ctx.engine.time().realTime;
        if (deadline_ < 0) deadline_ = now + timeout_;
        // This is the game's own request, not ctx.quitRequested, which the quit command sets. It
        // is tested before the deadline, as in WaitUntil.
        if (ctx.engine.application().quitRequested()) return {Status::Done, {}};
        if (now >= deadline_) return {Status::Failed, "timed out after " + std::to_string(timeout_) + " s waiting for the game to quit"};
        return {Status::Wait, {}};
    }

private:
    double timeout_;
    double deadline_ = -1;
};

constexpr double kDefaultWaitTimeout = 60.0;
}  // namespace

ScriptCommands ScriptCommands::standard() {
    // The words include the command name, so `wait 5` has two and its argument is at index 1.
    ScriptCommands c;
    c.add("wait", [](const ScriptLine& line) -> Result<std::unique_ptr<ScriptStep>> {
        if (line.words.size() != 2) return makeError("expected wait N (frames) or wait Ss (seconds, e.g. 2.5s)");
        double seconds = 0;
        // Seconds are tried first. They need the s suffix, so a plain 30 falls through to the
        // frame count.
        if (parseScriptSeconds(line.words[1], seconds)) return std::unique_ptr<ScriptStep>(new WaitSeconds(seconds));
        const std::string& word = line.words[1];
        std::int64_t frames = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), frames);
        // On overflow from_chars still moves past all the digits, so 99999999999999999999 passes
        // this test and gets the range message below, while 5x and -5 get the usage message.
        if (end != word.data() + word.size() || (error != std::errc() && error != std::errc::result_out_of_range) ||
            word.front() == '-') {
            return makeError("expected wait N (frames) or wait Ss (seconds, e.g. 2.5s)");
        }
        // from_chars leaves `frames` at 0 on overflow, so the error code has to be tested beside
        // the limit.
        if (error == std::errc::result_out_of_range || frames > Script::kMaxWaitFrames) {
            return makeError("wait " + word + " is out of range: at most " + std::to_string(Script::kMaxWaitFrames) + " frames");
        }
        return std::unique_ptr<ScriptStep>(new WaitFrames(frames));
    });
    c.add("wait-until", [](const ScriptLine& line) -> Result<std::unique_ptr<ScriptStep>> {
        auto check = ReportCheck::parse(line.words, 1);
        if (!check) return makeError(check.error().message + " (wait-until PATH OP VALUE [timeout Ss])");
        double timeout = kDefaultWaitTimeout;
        // The body is empty because parseScriptSeconds has already stored the timeout. Six words
        // are wait-until PATH OP VALUE timeout 5s; with four, the default stands.
        if (line.words.size() == 6 && line.words[4] == "timeout" && parseScriptSeconds(line.words[5], timeout)) {
        } else if (line.words.size() != 4) {
            return makeError("expected wait-until PATH OP VALUE [timeout Ss]");
        }
        return std::unique_ptr<ScriptStep>(new WaitUntil(std::move(*check), timeout));
    });
    c.add("key", [](const ScriptLine& line) -> Result<std::unique_ptr<ScriptStep>> {
        if (line.words.size() != 3 || (line.words[1] != "down" && line.words[1] != "up")) {
            return makeError("expected key down KEY or key up KEY");
        }
        auto key = engine::keyFromName(line.words[2]);
        if (!key) return makeError("unknown key \"" + line.words[2] + "\"");
        return std::unique_ptr<ScriptStep>(new KeyStep(*key, line.words[1] == "down"));
    });
    c.add("expect", [](const ScriptLine& line) -> Result<std::unique_ptr<ScriptStep>> {
        // Counted before parsing because ReportCheck::parse ignores extra words: `expect a == b c`
        // is refused here.
        if (line.words.size() != 4) return makeError("expected expect PATH OP VALUE");
        auto check = ReportCheck::parse(line.words, 1);
        if (!check) return makeError(check.error());
        return std::unique_ptr<ScriptStep>(new Expect(std::move(*check)));
    });
    c.add("expect-log", [](const ScriptLine& line) -> Result<std::unique_ptr<ScriptStep>> {
        if (line.rest.empty()) return makeError("expected expect-log TEXT");
        // A single quoted word is unquoted. Other text is searched for as written, so `expect-log
        // "a" b` looks for the quotes too.
        const bool quoted = line.words.size() == 2 && line.words[1].front() == '"';
        return std::unique_ptr<ScriptStep>(new ExpectLog(quoted ? unquoteScriptWord(line.words[1]) : line.rest));
    });
    c.add("expect-quit", [](const ScriptLine& line) -> Result<std::unique_ptr<ScriptStep>> {
        double timeout = kDefaultWaitTimeout;
        if (line.words.size() == 3 && line.words[1] == "timeout" && parseScriptSeconds(line.words[2], timeout)) {
        } else if (line.words.size() != 1) {
            return makeError("expected expect-quit [timeout Ss]");
        }
        return std::unique_ptr<ScriptStep>(new ExpectQuit(timeout));
    });
    c.add("quit", [](const ScriptLine& line) -> Result<std::unique_ptr<ScriptStep>> {
        if (line.words.size() != 1) return makeError("quit takes no arguments");
        return std::unique_ptr<ScriptStep>(new Quit());
    });
    return c;
}

const ScriptCommands::Parser* ScriptCommands::find(const std::string& name) const {
    auto it = parsers_.find(name);
    return it == parsers_.end() ? nullptr : &it->second;
}

std::vector<std::string> ScriptCommands::names() const {
    std::vector<std::string> out;
    for (const auto& [name, parser] : parsers_) out.push_back(name);
    return out;
}

// ----- scripts -----

Result<Script> Script::parse(const std::string& text, const std::string& file, const ScriptCommands& commands) {
    // The first error ends parsing and no steps are returned, so a script is accepted whole or not
    // at all.
    if (text.size() > kMaxBytes) return makeError(file + ": the script is larger than " + std::to_string(kMaxBytes / 1024) + " KiB");
    Script script;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Blank and comment lines count too, so the numbers in messages match the file.
        ++number;
        // getline splits at the line feed, so CRLF files leave a carriage return that would stay
        // in the line text kept for messages.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const std::string where = file + ":" + std::to_string(number);
        // Checked first: the line's words reach messages and the JSON report.
        if (std::size_t bad = 0; !isScriptText(raw, bad)) {
            return makeError(where + ": the line is not UTF-8 text (byte " + std::to_string(bad + 1) + ")");
        }
        // A '#' outside quotes starts a comment.
        bool inQuotes = false;
        // `expect a == "x#1" # note` is cut at the second #, since the first is inside quotes.
        // Skipping the character after a backslash keeps an escaped quote from ending the text.
        std::size_t cut = raw.size();
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && inQuotes) {
                ++i;
            } else if (raw[i] == '"') {
                inQuotes = !inQuotes;
            } else if (raw[i] == '#' && !inQuotes) {
                cut = i;
                break;
            }
        }
        const std::string line = raw.substr(0, cut);
        auto split = splitScriptLine(line);
        if (!split) return makeError(where + ": " + split.error().message);
        if (split->words.empty()) continue;
        const ScriptCommands::Parser* parser = commands.find(split->words[0]);
        if (!parser) return makeError(where + ": unknown command \"" + split->words[0] + "\"");
        auto step = (*parser)(*split);
        if (!step) return makeError(where + ": " + step.error().message);
        (*step)->line = line.substr(0, line.find_last_not_of(" \t") + 1);
        (*step)->line.erase(0, (*step)->line.find_first_not_of(" \t"));
        (*step)->where = where + ": " + line.substr(0, line.find_last_not_of(" \t") + 1);
        script.steps_.push_back(std::move(*step));
    }
    return script;
}

Result<Script> Script::load(const std::string& path, const ScriptCommands& commands) {
    std::error_code ec;
    // The error_code form does not throw. A path that does not exist is no directory and gets the
    // open error below.
    if (std::filesystem::is_directory(path, ec)) return makeError(path + ": is a directory, not a script");
    std::ifstream in(path, std::ios::binary);
    if (!in) return makeError(path + ": cannot open the script");
    // Read at most one byte past the limit, so that a device or an endless pipe cannot fill memory.
    std::string text(kMaxBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets the eof and fail bits, which is normal here, so the bad
    // bit alone counts as a read error.
    if (in.bad()) return makeError(path + ": cannot read the script");
    // A file over the limit leaves kMaxBytes + 1 bytes here, which parse then refuses.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return parse(text, path, commands);
}

ScriptStep::Outcome Script::advance(ScriptContext& ctx) {
    // Steps that finish at once share a call. With key down, wait 2 and key up, the call at frame
    // 10 queues the press and starts the wait, and the call at frame 12 ends it and queues the
    // release.
    while (next_ < steps_.size()) {
        ScriptStep& step = *steps_[next_];
        // A waiting step runs again in later calls; the flag lets the observer hear of it once.
        if (!nextStarted_) {
            nextStarted_ = true;
            if (startObserver_) startObserver_(step);
        }
        Outcome outcome = step.run(ctx);
        if (outcome.status == Status::Failed) return {Status::Failed, step.where + ": " + outcome.message};
        // next_ stays put, so the next call runs this same object with the target it stored.
        if (outcome.status == Status::Wait) return outcome;
        ++next_;
        nextStarted_ = false;
        if (ctx.quitRequested) break;
    }
    return {};
}
