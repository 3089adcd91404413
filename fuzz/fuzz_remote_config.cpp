// The remote configuration file (gameconfig.json from the object store): applied by the manager
// as a fetched answer is.

#include "FuzzSupport.h"
#include "remote/Config_RemoteConfiguration.h"
#include "remote/Manager_RemoteConfiguration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Manager_RemoteConfiguration* manager = fuzz::remoteManagers().getComponent<Manager_RemoteConfiguration>();
    (void)manager->OnConfigurationFileReceived(fuzz::text(data, size));
    if (Config_RemoteConfiguration* config = manager->configuration()) {
        const int period = config->refreshPeriod();
        fuzz::check(period >= 0 && period <= Config_RemoteConfiguration::REFRESH_PERIOD_MAX_VALUE, "the refresh period is in range");
    }
    return 0;
}
