#pragma once
// Sends commands to the native shell: each command is a method of the shell's activity called
// with exactly one text argument; no result is read. Handlers given with a command wait in the
// receiver (ClientIdeMessage) for the shell's answer.
//
// The overloads that take a test flag accept a bool only: a text or a handler never becomes the
// flag by conversion (a string literal or a lambda would otherwise turn into a bool).

#include <concepts>
#include <functional>
#include <string>
#include <vector>

#include "publisher/ChannelObj.h"

class ClientIdeSystem {
public:
    using BoolHandler = std::function<void(bool)>;
    using ChannelHandler = std::function<void(const ChannelObj&)>;
    using PathsHandler = std::function<void(const std::vector<std::string>&)>;

    static void Control(const std::string& name) { IS_CLIENT(name, "", nullptr); }
    static void Control(const std::string& name, const std::string& parameter) { IS_CLIENT(name, parameter, nullptr); }
    /// With `test`, the command's test variant: "Test" + name.
    template <std::same_as<bool> Bool>
    static void Control(const std::string& name, Bool test) {
        IS_CLIENT(testName(name, test), "", nullptr);
    }
    template <std::same_as<bool> Bool>
    static void Control(const std::string& name, const std::string& parameter, Bool test) {
        IS_CLIENT(testName(name, test), parameter, nullptr);
    }
    template <std::same_as<bool> Bool>
    static void Control(const std::string& name, const std::string& parameter, Bool test, BoolHandler handler) {
        IS_CLIENT(testName(name, test), parameter, std::move(handler));
    }
    static void Control(const std::string& name, const std::string& parameter, BoolHandler handler) {
        IS_CLIENT(name, parameter, std::move(handler));
    }
    static void Control(const std::string& name, ChannelHandler handler) { IS_CLIENT_CHANNEL(name, "", std::move(handler)); }
    static void Control(const std::string& name, const std::string& parameter, ChannelHandler handler) {
        IS_CLIENT_CHANNEL(name, parameter, std::move(handler));
    }
    static void Control(const std::string& name, PathsHandler handler) { IS_CLIENT_AB_PATH(name, "", std::move(handler)); }

    /// Logs; a video command ("ADShowVideo", "TestADShowVideo") makes `handler` the receiver's
    /// pending video handler, replacing any earlier one (an empty handler too); sends.
    static void IS_CLIENT(const std::string& name, const std::string& parameter, BoolHandler handler);
    /// Logs; queues `handler` for the next channel configuration; sends.
    static void IS_CLIENT_CHANNEL(const std::string& name, const std::string& parameter, ChannelHandler handler);
    /// Logs; `handler` becomes the pending content-bundle-paths handler; sends.
    static void IS_CLIENT_AB_PATH(const std::string& name, const std::string& parameter, PathsHandler handler);

    /// The transport: calls the activity method `name` with the one argument `parameter`.
    static void ClientCell(const std::string& name, const std::string& parameter);

private:
    static std::string testName(const std::string& name, bool test) { return test ? "Test" + name : name; }
};
