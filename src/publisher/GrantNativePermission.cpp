/*
 * Forwards the permission request to the plugin and stops whatever the call throws from reaching
 * the caller; WritePermissionGranted is not touched here.
 */
#include "publisher/GrantNativePermission.h"

#include <exception>

#include "platform/engine/Log.h"

void GrantNativePermission::RequestPermission() {
    if (!PluginObject) return;
    try {
        PluginObject->call("RequestPermission");
    } catch (const std::exception& e) {
        engine::logError(std::string("[DEBUG] - Error asking to grant permission ") + e.what());
    } catch (...) {
        engine::logError("[DEBUG] - Error asking to grant permission an unknown exception");
    }
}
