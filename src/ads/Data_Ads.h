#pragma once
// The live ad-timing values: Config_Ads's defaults when created, overwritten field by field by
// the remote configuration. Nothing in the facade reads them; they are kept for the timing policy
// that the remote configuration tunes. Scene files set none of them (the defaults would replace
// them at creation anyway).

#include "ads/Config_Ads.h"
#include "platform/engine/Component.h"

class Data_Ads : public engine::Component {
public:
    float regularAdsDelay = Config_Ads::DELAY_REGULAR_ADS;              ///< seconds
    float actionPhaseDelay = Config_Ads::DELAY_ACTION_PHASE_ADS;        ///< seconds
    int mediationConsecutiveAds = Config_Ads::MEDIATION_CONSECUTIVE_ADS;
    int admobConsecutiveAds = Config_Ads::ADMOB_CONSECUTIVE_ADS;
    bool mediationIsFirst = Config_Ads::MEDIATION_IS_FIRST;
};
