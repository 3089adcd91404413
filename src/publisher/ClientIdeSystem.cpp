/*
 * Sends named commands to the native shell and stores the handler for an answer in the
 * ClientIdeMessage receiver. The three entry points differ in where the handler goes: a single
 * slot for videos, a queue for channel requests, a single slot for bundle paths. They all end in
 * ClientCell, which makes the actual call.
 */
#include "publisher/ClientIdeSystem.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/services/ShellBridge.h"
#include "publisher/ClientIde.h"
#include "publisher/ClientIdeMessage.h"

namespace {

/// The receiver, looked up among the loaded objects on every command.
ClientIdeMessage* receiver() {
    engine::Engine* e = engine::Engine::current();
    return e ? e->findComponent<ClientIdeMessage>() : nullptr;
}

void noReceiver(const std::string& name) {
    engine::logWarning("ClientIdeMessage not found: the answer to " + name + " has nobody to go to");
}

}  // namespace

void ClientIdeSystem::IS_CLIENT(const std::string& name, const std::string& parameter, BoolHandler handler) {
    engine::logInfo("<color=#005aff> ============== Cell: " + name + " , parame: " + parameter + " ============ </color>");
    // Only the two video commands keep their handler; for other names it is dropped uncalled.
    if (name == ClientIde::Video || name == ClientIde::TestVideo) {
        if (ClientIdeMessage* message = receiver()) {
            // Stored before the command goes out, so the answer finds it. A video handler still
            // waiting is replaced and never called.
            message->Action = std::move(handler);
        } else {
            noReceiver(name);
        }
    }
    ClientCell(name, parameter);
}

void ClientIdeSystem::IS_CLIENT_CHANNEL(const std::string& name, const std::string& parameter, ChannelHandler handler) {
    engine::logInfo("<color=#fbff00> ============== Cell: " + name + " , parame: " + parameter + " ============ </color>");
    if (ClientIdeMessage* message = receiver()) {
        // Queued, not replaced, so several menus can wait at once.
        message->ActionCh.push_back(std::move(handler));
    } else {
        noReceiver(name);
    }
    ClientCell(name, parameter);
}

void ClientIdeSystem::IS_CLIENT_AB_PATH(const std::string& name, const std::string& parameter, PathsHandler handler) {
    engine::logInfo("<color=#fbff00> ============== Cell: " + name + " , parame: " + parameter + " ============ </color>");
    if (ClientIdeMessage* message = receiver()) {
        message->ActionAb = std::move(handler);
    } else {
        noReceiver(name);
    }
    ClientCell(name, parameter);
}

void ClientIdeSystem::ClientCell(const std::string& name, const std::string& parameter) {
    engine::Engine* e = engine::Engine::current();
    services::ShellBridge* bridge = e ? services::ShellBridge::of(*e) : nullptr;
    // Without a shell, a handler stored above simply stays pending.
    if (!bridge) {
        engine::logDebug("No native shell: " + name + " is not sent");
        return;
    }
    bridge->call(name, parameter);
}
