#pragma once
// The analytics settings of the running variant and the device's advertising identifier. The
// analytics client (on the same persistent object) does the tracking; the game sends no events.

#include <string>

#include "core/Companion.h"
#include "core/Singleton.h"
#include "platform/engine/Object.h"
#include "platform/services/AnalyticsClient.h"
#include "remote/Config_Analytics.h"

class Manager_Analytics : public Singleton<Manager_Analytics> {
public:
    /// Empty until the platform has answered.
    std::string googleAdvertisingID;
    /// The analytics client; set in the scene.
    engine::Ref<services::AnalyticsClient> analytics;

    /// The settings companion on the manager's own object, found at first use.
    Config_Analytics* configuration() { return _configuration.get(*this); }

    /// Copies the fourteen settings into the client. With the configuration or the client missing,
    /// logs the error and changes nothing.
    void ConfigurePlugin();

    /// Asks the platform's advertising-identifier service (provided to the engine) for the
    /// identifier; its answer lands in `googleAdvertisingID`, whatever it holds.
    void onCreate() override;

    static void describe(engine::ComponentType<Manager_Analytics>& type);

private:
    Companion<Config_Analytics> _configuration;
};
