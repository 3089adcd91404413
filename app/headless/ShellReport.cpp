/*
 * Lets a script play the native shell's side of the game, and reports what passed between the two.
 * Each command is checked when the script is parsed and becomes a step that holds only its
 * arguments; the step finds the bridge, the embedded shell or the ad manager when it runs. None of
 * the steps waits: each is done or failed at once, and what follows from it is read from the
 * report sections or the log. Those sections are computed anew at each reading.
 */
#include "headless/ShellReport.h"

#include <array>
#include <string_view>

#include "GameShell.h"
#include "platform/engine/JsonFile.h"
#include "platform/engine/Log.h"
#include "platform/services/EmbeddedShell.h"
#include "platform/services/ShellBridge.h"
#include "publisher/ClientIdeMessage.h"
#include "publisher/MyADManager.h"

using engine::makeError;
using engine::Result;
using Status = ScriptStep::Status;
using Outcome = ScriptStep::Outcome;

namespace {

/// The receiver's methods the shell may call.
constexpr std::array<std::string_view, 9> kCallbacks = {"callMsg",        "callFail",           "callChannel",
                                                        "callAbPath",     "callNaviteData",     "callIconNaviteData",
                                                        "IconSetActive",  "hideNavite",         "hideIconNavite"};

// The bridge is looked up at run time because steps are made from the script's text alone, with no
// engine at hand.
class ShellCallback final : public ScriptStep {
public:
    explicit ShellCallback(services::ShellMessage message) : message_(std::move(message)) {}
    Outcome run(ScriptContext& ctx) override {
        services::ShellBridge* bridge = services::ShellBridge::of(ctx.engine);
        if (!bridge) return {Status::Failed, "the game has no native shell bridge"};
        bridge->deliver(message_);
        return {};
    }

private:
    services::ShellMessage message_;
};

// Fails in two distinct ways: another shell is answering, or the embedded one shows nothing that
// takes the action. The name is kept only for the second message.
class ShellScreenAction final : public ScriptStep {
public:
    ShellScreenAction(services::ShellAction action, std::string name) : action_(action), name_(std::move(name)) {}
    Outcome run(ScriptContext& ctx) override {
        services::EmbeddedShell* shell = currentEmbeddedShell(ctx.engine);
        if (!shell) return {Status::Failed, "the embedded shell is not the one answering"};
        if (!shell->act(action_)) return {Status::Failed, "the embedded shell shows nothing that takes " + name_};
        return {};
    }

private:
    services::ShellAction action_;
    std::string name_;
};

/// The game asks for an ad as its menus do (MyADManager::ShowAD). A rewarded video is asked for with
/// the test flag and a handler that logs what the player earned, so a run shows the one answer.
class AdRequest final : public ScriptStep {
public:
    AdRequest(MyADManager::MyAdType type, std::string text) : type_(type), text_(std::move(text)) {}
    Outcome run(ScriptContext&) override {
        using Type = MyADManager::MyAdType;
        std::vector<MyADManager::Parm> parms;
        if (type_ == Type::ADShowVideo) {
            // The handler keeps its own copy of the text, not a pointer to the step, because it
            // may be called after run() has returned.
            parms = {text_, true, std::function<void(bool)>([slot = text_](bool rewarded) {
                         engine::logInfo("The script's rewarded video (" + slot + ") ended: " + (rewarded ? "rewarded" : "not rewarded"));
                     })};
        } else if (!text_.empty()) {
            // Other types get a parameter only when there is text, so an empty TEXT is the same as
            // none.
            parms = {text_};
        }
        MyADManager::Instance()->ShowAD(type_, parms);
        // Done as soon as the ad is asked for, not when it ends; a script that needs the outcome
        // has to wait for it with a later command.
        return {};
    }

private:
    MyADManager::MyAdType type_;
    std::string text_;
};

// Runs while the script is parsed, so a misspelt method or a bad list is refused before the game
// starts. It fills either the message's list, for callAbPath, or its argument, for the other
// methods.
Result<services::ShellMessage> parseCallback(const ScriptLine& line) {
    if (line.words.size() < 2) return makeError("shell needs a METHOD: shell METHOD [ARG]");
    services::ShellMessage message;
    message.method = unquoteScriptWord(line.words[1]);
    bool known = false;
    for (std::string_view name : kCallbacks) known = known || name == message.method;
    if (!known) {
        std::string names;
        for (std::string_view name : kCallbacks) names += (names.empty() ? "" : ", ") + std::string(name);
        return makeError("shell: \"" + message.method + "\" is not a receiver method (" + names + ")");
    }
    // The argument is the rest of the line as written, so JSON keeps its quotes and spaces.
    const std::string& rest = line.rest;
    // `rest` begins with the method: in `callChannel {"showLogout":true}` the blank is at 11 and
    // the argument starts at 12. Since `rest` is trimmed, a blank after the method has text behind
    // it, so the second search finds a start.
    const std::size_t afterMethod = rest.find_first_of(" \t");
    std::string argument = afterMethod == std::string::npos ? "" : rest.substr(rest.find_first_not_of(" \t", afterMethod));
    if (message.method == "callAbPath") {
        // A leading bracket selects the JSON form, which is taken whole or refused: ["a", 5] is an
        // error, not a list of one.
        if (!argument.empty() && argument.front() == '[') {
            auto list = engine::parseJsonText(argument, "the callAbPath list");
            if (!list || !list->is_array()) return makeError("shell callAbPath: the list is not a JSON list of texts");
            for (const auto& text : *list) {
                if (!text.is_string()) return makeError("shell callAbPath: the list is not a JSON list of texts");
                message.list.push_back(text.get<std::string>());
            }
        } else {
            // Words 0 and 1 are the command and the method. `shell callAbPath a "b c"` gives the
            // two texts a and b c, and no words at all give an empty list.
            for (std::size_t i = 2; i < line.words.size(); ++i) message.list.push_back(unquoteScriptWord(line.words[i]));
        }
    } else {
        // Passed on with any quotes still in place, unlike the words of callAbPath: `shell callMsg
        // "hi"` delivers four characters.
        message.argument = std::move(argument);
    }
    return message;
}

nlohmann::json screenJson(const services::ShellScreen& screen) {
    using Kind = services::ShellScreen::Kind;
    if (screen.kind == Kind::None) return nullptr;
    // Indexed by the enum's value, so the names must stay in the order of ShellScreen::Kind, and a
    // new kind needs its name here.
    static constexpr const char* kinds[] = {"none", "video", "interstitial", "quitDialog", "page"};
    nlohmann::json out = {{"kind", kinds[static_cast<int>(screen.kind)]}, {"title", screen.title}, {"lines", screen.lines}};
    // These keys exist only while a video shows, so a script should check the screen's kind before
    // it relies on them.
    if (screen.kind == Kind::Video) {
        out["secondsLeft"] = screen.secondsLeft;
        out["rewarded"] = screen.rewarded;
        out["slot"] = screen.slot;
    }
    return out;
}

}  // namespace

void registerShellCommands(ScriptCommands& commands) {
    commands.add("shell", [](const ScriptLine& line) -> Result<std::unique_ptr<ScriptStep>> {
        auto message = parseCallback(line);
        if (!message) return message.error();
        return std::unique_ptr<ScriptStep>(std::make_unique<ShellCallback>(std::move(*message)));
    });
    commands.add("ad", [](const ScriptLine& line) -> Result<std::unique_ptr<ScriptStep>> {
        const std::string name = line.words.size() >= 2 ? unquoteScriptWord(line.words[1]) : "";
        const auto type = engine::enumFromName<MyADManager::MyAdType>(name);
        // At most three words: a TEXT with spaces has to be quoted, as in `ad ADShowVideo "two
        // words"`.
        if (!type || line.words.size() > 3) {
            return makeError("expected ad TYPE [TEXT], TYPE one of ADShowVideo, ADInterstitial, ADShowNative, ADShowQuit, "
                             "YinSiZhengCe, ADLogout, Alert, MoreExciting");
        }
        const std::string text = line.words.size() == 3 ? unquoteScriptWord(line.words[2]) : "";
        return std::unique_ptr<ScriptStep>(std::make_unique<AdRequest>(*type, text));
    });
    commands.add("shell-screen", [](const ScriptLine& line) -> Result<std::unique_ptr<ScriptStep>> {
        // Any other number of words leaves this empty, which matches no action and ends in the
        // error below.
        const std::string word = line.words.size() == 2 ? unquoteScriptWord(line.words[1]) : "";
        services::ShellAction action;
        if (word == "close") {
            action = services::ShellAction::Close;
        } else if (word == "yes") {
            action = services::ShellAction::Yes;
        } else if (word == "no") {
            action = services::ShellAction::No;
        } else if (word == "back") {
            action = services::ShellAction::Back;
        } else {
            return makeError("shell-screen needs one of close, yes, no, back");
        }
        return std::unique_ptr<ScriptStep>(std::make_unique<ShellScreenAction>(action, word));
    });
}

// The sections keep a reference to the engine, so the report must be dropped before the engine is
// destroyed; ScriptRun::detach() does that.
void addShellReport(Report& report, engine::Engine& engine) {
    report.addSection("shellCalls", [&engine]() -> nlohmann::json {
        nlohmann::json calls = nlohmann::json::array();
        if (const services::ShellBridge* bridge = services::ShellBridge::of(engine)) {
            for (const services::ShellCall& call : bridge->calls()) {
                // A call sent without a parameter shows null, which keeps it apart from one sent
                // with an empty text.
                calls.push_back({{"method", call.method}, {"parameter", call.parameter ? nlohmann::json(*call.parameter) : nullptr}});
            }
        }
        return calls;
    });
    // Reads the receiver afresh each time, since it may not exist yet when the section is added.
    report.addSection("channel", []() -> nlohmann::json {
        const ClientIdeMessage* r = ClientIdeMessage::Instance();
        if (!r) return nullptr;
        return {{"initChannel", engine::enumName(r->initChannel)},
                {"mail", r->mail},
                {"moreGames", r->moreGames},
                {"ysclBtn", r->ysclBtn},
                {"showMail", r->showMail},
                {"showAdIcon", r->showAdIcon},
                {"showLogout", r->showLogout},
                {"showExit", r->showExit},
                {"platform", engine::enumName(r->platform)}};
    });
    report.addSection("shell", [&engine]() -> nlohmann::json {
        const services::ShellBridge* bridge = services::ShellBridge::of(engine);
        if (!bridge) return nullptr;
        nlohmann::json out = {{"kind", std::string(bridge->shell().kind())},
                              {"fellBack", bridge->fellBack()},
                              {"callbacksDelivered", bridge->deliveredCount()},
                              {"callsDropped", bridge->droppedCalls()}};
        // The cast gives null when another shell answers. `screen` is null then, and also when the
        // embedded shell shows nothing; `kind` tells the two cases apart.
        const auto* embedded = dynamic_cast<const services::EmbeddedShell*>(&bridge->shell());
        out["screen"] = embedded ? screenJson(embedded->screen()) : nlohmann::json(nullptr);
        return out;
    });
}
