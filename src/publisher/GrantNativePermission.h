#pragma once
// Asks the native side for the write permission through a plugin object. Nothing in the game
// sets the plugin, so the request does nothing and the permission reads as not granted; a
// platform build that has one installs it in `PluginObject`.

#include <memory>
#include <string>

#include "platform/engine/Component.h"

/// The native plugin's side: calls a method of the native object by name, no arguments. May throw
/// (a missing method, a dead native object).
class NativePluginObject {
public:
    virtual ~NativePluginObject() = default;
    virtual void call(const std::string& method) = 0;
};

class GrantNativePermission : public engine::Component {
public:
    static inline bool WritePermissionGranted = false;  ///< shared by every instance
    static inline std::shared_ptr<NativePluginObject> PluginObject;  ///< shared; null in this game

    static bool IsPermissionGranted() { return WritePermissionGranted; }
    /// Calls "RequestPermission" on the plugin; a failure is logged as an error and swallowed.
    static void RequestPermission();
};
