// ConfigJSON, the remote-configuration parameter: read into its record, then applied by ParseJSON
// to the promotion and the ads as the manager applies a fetched value.

#include "FuzzSupport.h"
#include "remote/FirebaseRemoteConfigManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FirebaseRemoteConfigManager* manager = fuzz::remoteManagers().getComponent<FirebaseRemoteConfigManager>();
    const std::string text = fuzz::text(data, size);
    RemoteConfigData record;
    std::string reason;
    const bool read = FirebaseRemoteConfigManager::ReadRemoteConfigData(text, record, reason);
    fuzz::check(read || !reason.empty(), "a refusal says why");
    manager->defaultEconomyJSON = text;
    manager->ParseJSON();
    return 0;
}
