/*
 * Turns the text of the shell option into a ShellChoice, and that choice into a NativeShell owned
 * by a ShellBridge on the engine. Parsing starts nothing, so a bad option is reported before any
 * process exists. Installing always ends with a shell in the bridge, since a command that fails to
 * start gives way to the embedded one. The embedded shell reaches back into the game through
 * hooks, and its alerts end in showShellAlert.
 */
#include "GameShell.h"

#include <cerrno>

#include "notify/Manager_Notifications.h"
#include "platform/engine/Log.h"
#include "platform/services/EmbeddedShell.h"
#include "platform/services/ScriptedShell.h"
#include "platform/services/ShellBridge.h"
#include "platform/ui/Localization.h"
#include "platform/ui/Toasts.h"

// A default ShellChoice is already the embedded one, so that case returns it untouched. The match
// is exact: "Embedded" or an empty text is refused.
engine::Result<ShellChoice> parseShellChoice(std::string_view text) {
    ShellChoice choice;
    if (text == "embedded") return choice;
    if (text == "none") {
        choice.kind = ShellChoice::Kind::None;
        return choice;
    }
    constexpr std::string_view prefix = "exec:";
    if (text.substr(0, prefix.size()) != prefix) {
        return engine::makeError("\"" + std::string(text) + "\" is not embedded, none or exec:COMMAND");
    }
    // The text after the prefix is split into words here, so a splitting error reaches the command
    // line and not the later start. For "exec:" alone the splitter gets an empty text, as substr
    // accepts a position equal to the length.
    auto words = services::splitShellCommand(text.substr(prefix.size()));
    if (!words) return words.error();
    choice.kind = ShellChoice::Kind::Exec;
    choice.argv = std::move(*words);
    choice.command = std::string(text.substr(prefix.size()));
    return choice;
}

void showShellAlert(engine::Engine& engine, const std::string& text) {
    // A device's alert is a modal message with one button: the game's OK pop-up, queued behind
    // any pop-up on screen. Before the managers exist (or after they are gone) it is a toast.
    if (!Manager_Notifications::applicationIsQuitting()) {
        // Reached only while the application is not quitting, so instance() is not called during
        // shutdown. Both the manager and its in-game notifications must exist, otherwise the text
        // falls through to the toast.
        if (Manager_Notifications* notifications = Manager_Notifications::instance();
            notifications && notifications->ingameNotifications()) {
            const ui::Localization* localization = engine.service<ui::Localization>();
            notifications->RequestOkIngameNotification(text, localization ? std::string(localization->get("ok")) : "OK");
            return;
        }
    }
    ui::Toasts::of(engine).show(text, 4.0);
}

namespace {

// Used for the chosen embedded shell and for both fallbacks, so it reads the settings file anew
// for each shell it makes.
std::unique_ptr<services::NativeShell> makeEmbeddedShell(engine::Engine& engine) {
    const auto file = engine.contentRoot() / "shell" / "embedded.json";
    services::EmbeddedShellSettings settings;
    // The file is optional (test content has none); one that is there and broken is an error.
    if (auto loaded = services::EmbeddedShellSettings::load(file)) {
        settings = std::move(*loaded);
    } else if (loaded.error().code == ENOENT) {
        engine::logInfo("No " + file.string() + ": the embedded shell answers with its defaults");
    } else {
        engine::logError(loaded.error().message + "; the embedded shell answers with its defaults");
    }
    // The hooks keep this pointer and run after the function has returned, so the engine must
    // outlive the shell.
    engine::Engine* e = &engine;
    services::EmbeddedShell::Hooks hooks;
    hooks.toast = [e](const std::string& text) { ui::Toasts::of(*e).show(text); };
    hooks.alert = [e](const std::string& text) { showShellAlert(*e, text); };
    hooks.quit = [e] { e->application().quit(); };
    return std::make_unique<services::EmbeddedShell>(std::move(settings), std::move(hooks));
}

}  // namespace

void installNativeShell(engine::Engine& engine, const ShellChoice& choice) {
    std::unique_ptr<services::NativeShell> shell;
    switch (choice.kind) {
        case ShellChoice::Kind::Embedded: shell = makeEmbeddedShell(engine); break;
        case ShellChoice::Kind::None: shell = std::make_unique<services::NullShell>(); break;
        case ShellChoice::Kind::Exec: {
            services::ScriptedShellSettings settings;
            settings.argv = choice.argv;
            settings.label = choice.command;
            auto started = services::ScriptedShell::start(std::move(settings));
            if (started) {
                shell = std::move(*started);
            } else {
                // A failed start is logged and not returned: the session goes on with the embedded
                // shell.
                engine::logError(started.error().message + "; the embedded shell answers instead");
                shell = makeEmbeddedShell(engine);
            }
            break;
        }
    }
    engine::Engine* e = &engine;
    // The second argument is a factory, not a second shell: the settings for a fallback are read
    // when the bridge asks for one.
    services::ShellBridge::install(engine, std::make_shared<services::ShellBridge>(std::move(shell), [e] { return makeEmbeddedShell(*e); }));
}

// Null both when no bridge is installed and when the shell in it is of another kind, which the
// dynamic_cast tells apart at the time of the call.
services::EmbeddedShell* currentEmbeddedShell(engine::Engine& engine) {
    services::ShellBridge* bridge = services::ShellBridge::of(engine);
    return bridge ? dynamic_cast<services::EmbeddedShell*>(&bridge->shell()) : nullptr;
}
