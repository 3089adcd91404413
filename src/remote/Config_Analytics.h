#pragma once
// The analytics settings of the running variant, set in the scene. `bundleIdentifier` is also the
// store identity of the running game (the rate-us link, the cross-promotion campaign text).

#include <string>

#include "platform/engine/Component.h"
#include "platform/services/AnalyticsClient.h"

class Config_Analytics : public engine::Component {
public:
    using LogLevel = services::AnalyticsLogLevel;

    std::string androidTrackingCode;  ///< tracking id for Android
    std::string iOSTrackingCode;      ///< tracking id for iOS
    std::string otherTrackingCode;    ///< tracking id for other platforms
    std::string productName;          ///< product name reported
    std::string bundleIdentifier;     ///< the game's package id
    std::string bundleVersion;        ///< version reported
    int dispatchPeriod = 5;           ///< seconds between uploads
    int sampleFrequency = 100;        ///< percentage of users sampled
    LogLevel logLevel = LogLevel::WARNING;
    bool anonymizeIP = false;
    bool uncaughtExceptionReporting = false;
    bool sendLaunchEvent = false;
    bool dryRun = false;              ///< collect without sending
    int sessionTimeout = 1800;        ///< seconds of inactivity that end a tracking period

    static void describe(engine::ComponentType<Config_Analytics>& type);
};
