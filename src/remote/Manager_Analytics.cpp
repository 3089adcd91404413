/*
 * Carries analytics settings from the configuration to the analytics client and keeps the device's
 * advertising identifier. onCreate asks for the identifier and does not wait for it; a callback
 * stores the answer. ConfigurePlugin is a separate step that onCreate does not run. It copies the
 * settings as they are at the call, so a later change of the configuration needs another call to
 * reach the client.
 */
#include "remote/Manager_Analytics.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Log.h"
#include "platform/services/AdvertisingId.h"

void Config_Analytics::describe(engine::ComponentType<Config_Analytics>& type) {
    // A new setting needs a row here and a line in ConfigurePlugin; with the row alone its value
    // would not be copied to the client.
    type.field("androidTrackingCode", &Config_Analytics::androidTrackingCode)
        .field("iOSTrackingCode", &Config_Analytics::iOSTrackingCode)
        .field("otherTrackingCode", &Config_Analytics::otherTrackingCode)
        .field("productName", &Config_Analytics::productName)
        .field("bundleIdentifier", &Config_Analytics::bundleIdentifier)
        .field("bundleVersion", &Config_Analytics::bundleVersion)
        .field("dispatchPeriod", &Config_Analytics::dispatchPeriod)
        .field("sampleFrequency", &Config_Analytics::sampleFrequency)
        .field("logLevel", &Config_Analytics::logLevel)
        .field("anonymizeIP", &Config_Analytics::anonymizeIP)
        .field("uncaughtExceptionReporting", &Config_Analytics::uncaughtExceptionReporting)
        .field("sendLaunchEvent", &Config_Analytics::sendLaunchEvent)
        .field("dryRun", &Config_Analytics::dryRun)
        .field("sessionTimeout", &Config_Analytics::sessionTimeout);
}

void Manager_Analytics::describe(engine::ComponentType<Manager_Analytics>& type) {
    type.field("analytics", &Manager_Analytics::analytics);
}

void Manager_Analytics::onCreate() {
    services::AdvertisingIdService* platform = engine().service<services::AdvertisingIdService>();
    if (!platform) return;  // no query on this platform: the identifier stays empty
    // The answer comes on a later frame; the manager may be gone by then.
    platform->request([self = engine::Ref<Manager_Analytics>(this)](const services::AdvertisingIdAnswer& answer) {
        if (Manager_Analytics* manager = self.get()) manager->googleAdvertisingID = answer.advertisingId;
    });
}

void Manager_Analytics::ConfigurePlugin() {
    Config_Analytics* config = configuration();
    services::AnalyticsClient* client = analytics.get();
    // Both are checked before the first write, so a missing one cannot leave the client with part
    // of the settings.
    if (!config || !client) {
        engine::logError("Fallo al configurar las analiticas, falta una referencia a la configuracion o al plugin", &entity());
        return;
    }
    // A reference, so the assignments below change the client's own settings and not a copy.
    services::AnalyticsSettings& s = client->settings;
    s.androidTrackingCode = config->androidTrackingCode;
    s.iosTrackingCode = config->iOSTrackingCode;
    s.otherTrackingCode = config->otherTrackingCode;
    s.productName = config->productName;
    s.bundleIdentifier = config->bundleIdentifier;
    s.bundleVersion = config->bundleVersion;
    s.dispatchPeriod = config->dispatchPeriod;
    s.sampleFrequency = config->sampleFrequency;
    s.logLevel = config->logLevel;
    s.anonymizeIP = config->anonymizeIP;
    s.uncaughtExceptionReporting = config->uncaughtExceptionReporting;
    s.sendLaunchEvent = config->sendLaunchEvent;
    s.dryRun = config->dryRun;
    s.sessionTimeout = config->sessionTimeout;
}
