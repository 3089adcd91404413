/*
 * Ties seven ads component classes to text names. The strings stand apart from the class names:
 * renaming a class leaves scenes working, while changing a string breaks scenes that use it.
 */
#include "ads/AdsComponents.h"

#include "ads/AdShowIcon.h"
#include "ads/Admob_Universal.h"
#include "ads/Fyber_Qor.h"
#include "ads/AdsTimeCounter.h"
#include "ads/Config_Ads.h"
#include "ads/Data_Ads.h"
#include "ads/Manager_Ads.h"
#include "platform/engine/ComponentRegistry.h"

void registerAdsComponents(engine::ComponentRegistry& registry) {
    registry.add<Manager_Ads>("Manager_Ads");
    registry.add<Config_Ads>("Config_Ads");
    registry.add<Data_Ads>("Data_Ads");
    registry.add<AdsTimeCounter>("AdsTimeCounter");
    registry.add<AdShowIcon>("AdShowIcon");
    registry.add<Admob_Universal>("Admob_Universal");
    registry.add<Fyber_Qor>("Fyber_Qor");
}
