#pragma once
// The promotion table: six rows keyed by `Promo`, each with the store link of the promoted title
// (the market details link with its package id and the campaign text) and the name of its image
// in the "Promo" atlas. The package ids, the image names and the maker's publisher name are
// settings of the variant (`CrossPromotionSettings`, from the "crossPromotion" object of
// content/variants.json), provided to the engine; the table is built when the component is created.

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/EnumNames.h"
#include "platform/engine/Result.h"

class Config_CrossPromotion : public engine::Component {
public:
    enum class Promo { None = -1, Promo1 = 1, Promo2 = 2, Promo3 = 3, Promo4 = 4, Promo8 = 8, Promo9 = 9 };
    /// The six promotion values, in table order.
    static constexpr std::array<Promo, 6> kPromos{Promo::Promo1, Promo::Promo2, Promo::Promo3,
                                                  Promo::Promo4, Promo::Promo8, Promo::Promo9};

    static constexpr const char* GOOGLE_PLAY_URL_PREFIX = "market://details?id=";
    static constexpr const char* REFERRER_1 = "&referrer=utm_source%3D";
    static constexpr const char* REFERRER_2 = "%26utm_campaign%3DInhouse";
    static constexpr const char* GOOGLE_PLAY_DEVELOPER_URL_PREFIX = "market://search?q=pub:";

    /// The campaign text: REFERRER_1 + the running game's bundle id + REFERRER_2.
    std::string campaingID;
    /// The store's search link for the maker's publisher name.
    std::string GOOGLE_PLAY_DEVELOPER_URL;
    std::map<Promo, std::string> urlByPromo;
    std::map<Promo, std::string> spriteNameByPromo;

    /// The row's store link; empty for an id without a row (or a row without a package id).
    std::string GetURLOfPromo(Promo promo) const;
    /// The row's image name; empty for an id without a row.
    std::string GetSpriteNameOfPromo(Promo promo) const;

    /// Builds the table from the variant's settings and the bundle id of `Config_Analytics`
    /// (the one on this object, else any, else the application's).
    void onCreate() override;
    /// The table for the given settings and bundle id (what onCreate does).
    void Build(const struct CrossPromotionSettings* settings, std::string_view bundleIdentifier);
};

DRIVESIM_ENUM_NAMES(Config_CrossPromotion::Promo, None, Promo1, Promo2, Promo3, Promo4, Promo8, Promo9);

/// The variant's per-title values of the promotion table:
///
///   "crossPromotion": {"publisher": "name", "rows": {"Promo1": {"packageId": "…", "sprite": "…"}, …}}
struct CrossPromotionSettings {
    struct Row {
        std::string packageId;
        std::string sprite;
    };
    std::string publisher;
    std::map<Config_CrossPromotion::Promo, Row> rows;

    /// Reads the "crossPromotion" object of a variants file. A file without one gives empty
    /// settings; a package id that is not a store package id (letters, digits, '_' and '.', at most
    /// 150), a sprite name over 64 bytes, an unknown row name or a value of the wrong type is an
    /// error naming the file and the key.
    static engine::Result<CrossPromotionSettings> Load(const std::filesystem::path& variantsFile);
    static bool isPackageId(std::string_view text);
};
