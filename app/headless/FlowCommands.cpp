/*
 * Parses and runs script lines that wrap another command. The words after the prefix are parsed
 * with the run's command table while the script loads, so a mistake in the inner command is
 * reported then, even if the condition would never hold. The resulting step owns the inner step
 * and passes each run call on to it, which lets an inner command that waits be called again until
 * it ends.
 */
#include "headless/FlowCommands.h"

#include <memory>
#include <string>

#include "headless/Report.h"
#include "headless/Script.h"

using engine::makeError;
using engine::Result;
using Status = ScriptStep::Status;
using Outcome = ScriptStep::Outcome;

namespace {

constexpr const char* kUsage = "expected if PATH OP VALUE COMMAND…";

/// The command of an `if` or `try` line from its words from `first` on, parsed with `table`.
Result<std::unique_ptr<ScriptStep>> parseInner(const ScriptCommands& table, const ScriptLine& line, std::size_t first,
                                               const std::string& outer) {
    // The caller must have checked that a word exists at this position. Only the first word is
    // compared, so nesting is refused for either prefix.
    if (line.words[first] == "if" || line.words[first] == "try") {
        return makeError(outer + ": the command after it cannot be another if or try");
    }
    // The inner line again as text: its words keep their quotes, so it splits the same way.
    std::string text;
    // With first = 1, "try drive-to 10 20 timeout 60s" becomes "drive-to 10 20 timeout 60s", and
    // the inner parser finds its own name at word 0 as on an ordinary line.
    for (std::size_t i = first; i < line.words.size(); ++i) text += (i > first ? " " : "") + line.words[i];
    auto inner = splitScriptLine(text);
    if (!inner) return makeError(outer + ": " + inner.error().message);
    const ScriptCommands::Parser* parser = table.find(inner->words[0]);
    if (!parser) return makeError(outer + ": unknown command \"" + inner->words[0] + "\"");
    auto step = (*parser)(*inner);
    if (!step) return makeError(outer + ": " + step.error().message);
    return step;
}

class If final : public ScriptStep {
public:
    If(ReportCheck check, std::unique_ptr<ScriptStep> then) : check_(std::move(check)), then_(std::move(then)) {}
    Outcome run(ScriptContext& ctx) override {
        // Decided once, when the line is reached: an inner command that waits (wait-until,
        // drive-to) is then run to its end whatever the value does meanwhile.
        if (!decided_) {
            decided_ = true;
            std::string why;
            // The explanation of a check that does not hold is dropped, because here that is a
            // normal result and not a failure.
            taken_ = check_.holds(ctx.report.buildFor(check_.path), why);
        }
        if (!taken_) return {};
        return then_->run(ctx);
    }

private:
    ReportCheck check_;
    std::unique_ptr<ScriptStep> then_;
    bool decided_ = false;
    bool taken_ = false;
};

class Try final : public ScriptStep {
public:
    explicit Try(std::unique_ptr<ScriptStep> inner) : inner_(std::move(inner)) {}
    Outcome run(ScriptContext& ctx) override {
        Outcome outcome = inner_->run(ctx);
        // A result other than a failure, including that of a step still waiting, goes back
        // unchanged. Only a failure is turned into a warning and a default outcome.
        if (outcome.status != Status::Failed) return outcome;
        engine::logWarning("Script: try: " + where + ": " + outcome.message);
        return {};
    }

private:
    std::unique_ptr<ScriptStep> inner_;
};

}  // namespace

void registerFlowCommands(ScriptCommands& commands) {
    // The parsers keep this pointer and look commands up when a line is parsed, so commands added
    // after these two are found as well.
    const ScriptCommands* table = &commands;
    commands.add("if", [table](const ScriptLine& line) -> Result<std::unique_ptr<ScriptStep>> {
        // The prefix, the three words of the check and at least one word of the command; the
        // command therefore starts at word 4.
        if (line.words.size() < 5) return makeError(kUsage);
        auto check = ReportCheck::parse(line.words, 1);
        if (!check) return makeError(check.error().message + " (" + kUsage + ")");
        auto then = parseInner(*table, line, 4, "if");
        if (!then) return makeError(then.error().message);
        return std::unique_ptr<ScriptStep>(new If(std::move(*check), std::move(*then)));
    });
    commands.add("try", [table](const ScriptLine& line) -> Result<std::unique_ptr<ScriptStep>> {
        if (line.words.size() < 2) return makeError("expected try COMMAND…");
        auto inner = parseInner(*table, line, 1, "try");
        if (!inner) return makeError(inner.error().message);
        return std::unique_ptr<ScriptStep>(new Try(std::move(*inner)));
    });
}
