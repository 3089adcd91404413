#pragma once
// Headless scripts: one command a line, `#` starts a comment. docs/headless.md lists the commands.
//
// A script is parsed whole before the run starts, so a bad line is refused up front with its
// file and line number: a line that is not UTF-8 text, an unknown command, a malformed or
// out-of-range number. Each command becomes a step; before every frame the runner runs steps
// until one has to wait for later frames.

#include <functional>
#include <map>
#include <memory>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Result.h"

class Report;

/// What a step sees of the run.
struct ScriptContext {
    engine::Engine& engine;
    const Report& report;
    const engine::CaptureSink& log;
    bool quitRequested = false;
};

class ScriptStep {
public:
    enum class Status { Done, Wait, Failed };
    struct Outcome {
        Status status = Status::Done;
        std::string message;  ///< why it failed
    };
    virtual ~ScriptStep() = default;
    /// Runs before a frame; `Wait` means "call me again before the next frame".
    virtual Outcome run(ScriptContext& ctx) = 0;

    std::string where;  ///< "file:line: text" for messages
    std::string line;   ///< the command as written, without its comment
};

/// A comparison of a report value with a literal: `game.playerCar.speed > 5`.
struct ReportCheck {
    enum class Op { Eq, Ne, Lt, Le, Gt, Ge };
    std::string path;
    Op op = Op::Eq;
    nlohmann::json value;

    static engine::Result<ReportCheck> parse(const std::vector<std::string>& words, std::size_t first);
    /// True when it holds; otherwise false with `why` saying what the value was.
    bool holds(const nlohmann::json& report, std::string& why) const;
    std::string describe() const;
};

/// One line of a script, split into words. Double quotes group words into one (kept with their
/// quotes, so a literal can tell "5" from 5); \" and \\ escape inside them.
struct ScriptLine {
    std::vector<std::string> words;
    std::string rest;  ///< the line after the command word, trimmed
};
engine::Result<ScriptLine> splitScriptLine(const std::string& line);
/// A word without its quotes and escapes.
std::string unquoteScriptWord(const std::string& word);
/// A literal: a number, true, false, null, a quoted text or a bare word. A word written as a
/// number that a double cannot hold (1e999) is refused, not read as something else.
engine::Result<nlohmann::json> parseScriptValue(const std::string& word);
/// A finite number that a double holds; the error says why the word is none.
engine::Result<double> parseScriptNumber(const std::string& word);
/// Seconds from "2.5s" (finite, not negative); false when the word is not of that form.
bool parseScriptSeconds(const std::string& word, double& seconds);
/// True when `text` is UTF-8 without NUL bytes (no overlong forms, surrogates or code points past
/// U+10FFFF); otherwise false with `at` the offset of the first bad byte.
bool isScriptText(std::string_view text, std::size_t& at);

class ScriptCommands {
public:
    using Parser = std::function<engine::Result<std::unique_ptr<ScriptStep>>(const ScriptLine& line)>;
    /// The commands every run knows: wait, wait-until, key, expect, expect-log, quit.
    static ScriptCommands standard();
    /// Adds (or replaces) a command; `line.words[0]` is its name.
    void add(const std::string& name, Parser parser) { parsers_[name] = std::move(parser); }
    const Parser* find(const std::string& name) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, Parser> parsers_;
};

class Script {
public:
    /// Larger script files are refused unread (a script is a page of commands, not data).
    static constexpr std::size_t kMaxBytes = 1 << 20;
    /// The longest `wait N`: about six months of frames at 60 per second.
    static constexpr std::int64_t kMaxWaitFrames = 1'000'000'000;

    static engine::Result<Script> parse(const std::string& text, const std::string& file, const ScriptCommands& commands);
    static engine::Result<Script> load(const std::string& path, const ScriptCommands& commands);

    bool finished() const { return next_ >= steps_.size(); }
    /// Called as each step starts, before its first run (a recording keeps some of them).
    void setStartObserver(std::function<void(const ScriptStep&)> observer) { startObserver_ = std::move(observer); }
    /// Runs steps until one waits or fails. Failed: the message names the line.
    ScriptStep::Outcome advance(ScriptContext& ctx);

private:
    std::vector<std::unique_ptr<ScriptStep>> steps_;
    std::size_t next_ = 0;
    bool nextStarted_ = false;
    std::function<void(const ScriptStep&)> startObserver_;
};
