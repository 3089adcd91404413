#pragma once
// The compiled-in defaults of the ad timing; Data_Ads starts from them.

#include "platform/engine/Component.h"

class Config_Ads : public engine::Component {
public:
    static constexpr float DELAY_REGULAR_ADS = 10.0f;        ///< seconds between regular interstitials
    static constexpr float DELAY_ACTION_PHASE_ADS = 165.0f;  ///< seconds before an action-phase interstitial
    static constexpr int MEDIATION_CONSECUTIVE_ADS = 1;      ///< mediation ads in a row
    static constexpr int ADMOB_CONSECUTIVE_ADS = 3;          ///< AdMob ads in a row
    static constexpr bool MEDIATION_IS_FIRST = true;         ///< the mediation network opens a round
};
