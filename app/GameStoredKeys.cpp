/*
 * Gathers the stored keys of settings, menus, promotions, car colour and consent into one table,
 * pairing each key with its store and its value type. The table is a plain list built anew on each
 * call and reads no store itself.
 */
#include "GameStoredKeys.h"

#include "QualitySetting.h"
#include "core/Data_PlayerSettings.h"
#include "menus/Data_MainMenu.h"
#include "remote/Data_CrossPromotion.h"
#include "publisher/JPrivacyPolicy.h"
#include "vehicle/CarStatus.h"

std::vector<services::GameKey> gameStoredKeys() {
    using services::ValueType;
    // Names the flag so that a row shows which store it means. The consent key is the one row that
    // negates it, as it lives outside the protected store.
    constexpr bool kProtected = true;
    // A row's type has to match how the game reads the key: the quality level, for instance, is
    // read with getText and so is Text. Keys given as constants follow a rename; the two
    // REMOTECONFIG_ literals have to be changed by hand.
    return {
        {Data_PlayerSettings::kTypeControl, kProtected, ValueType::Text},
        {Data_PlayerSettings::kUnits, kProtected, ValueType::Text},
        {Data_PlayerSettings::kAbs, kProtected, ValueType::Bool},
        {Data_PlayerSettings::kTc, kProtected, ValueType::Bool},
        {Data_PlayerSettings::kEsp, kProtected, ValueType::Bool},
        {Data_PlayerSettings::kLanguage, kProtected, ValueType::Int},
        {Data_PlayerSettings::kVolume, kProtected, ValueType::Float},
        {Data_PlayerSettings::kRateUsCounter, kProtected, ValueType::Int},
        {Data_PlayerSettings::kRateUs, kProtected, ValueType::Bool},
        {Data_MainMenu::kPolicyViewed, kProtected, ValueType::Bool},
        {CarStatus::KEY_CAR_CURRENT_COLOR_R, kProtected, ValueType::Float},
        {CarStatus::KEY_CAR_CURRENT_COLOR_G, kProtected, ValueType::Float},
        {CarStatus::KEY_CAR_CURRENT_COLOR_B, kProtected, ValueType::Float},
        {kQualityKey, kProtected, ValueType::Text},
        {"REMOTECONFIG_rp", kProtected, ValueType::Int},
        {"REMOTECONFIG_lastRefresh", kProtected, ValueType::Text},
        {Data_CrossPromotion::KEY_PROMO_MENU, kProtected, ValueType::Int},
        {Data_CrossPromotion::KEY_PROMO_PAUSE, kProtected, ValueType::Int},
        {Data_CrossPromotion::KEY_PROMO_MENU_LAUNCHED, kProtected, ValueType::Bool},
        {Data_CrossPromotion::KEY_PROMO_PAUSE_LAUNCHED, kProtected, ValueType::Bool},
        {Data_CrossPromotion::KEY_PROMO_MENU_FOLLOWED, kProtected, ValueType::Int},
        {Data_CrossPromotion::KEY_PROMO_PAUSE_FOLLOWED, kProtected, ValueType::Int},
        {JPrivacyPolicy::kConsentKey, !kProtected, ValueType::Text},
    };
}
