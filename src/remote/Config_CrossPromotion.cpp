/*
 * Builds the store links and image names of the promotion rows from settings read out of the
 * variants file. Load checks the JSON and returns either complete settings or an error. The
 * settings have to be registered as an engine service before onCreate runs, because it looks them
 * up once and passes them to Build. Build fills the two maps, and the getters only read them
 * afterwards.
 */
#include "remote/Config_CrossPromotion.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/JsonFile.h"
#include "remote/Config_Analytics.h"

namespace {

/// The variants file is small; a bigger one is not a variants file.
constexpr std::size_t kMaxVariantsFileBytes = 1 << 20;
constexpr std::size_t kMaxPackageIdBytes = 150;
constexpr std::size_t kMaxSpriteNameBytes = 64;
// Load's error message spells this number out, as it does for the sprite limit, so text and
// constant have to change together.
constexpr std::size_t kMaxPublisherBytes = 100;

/// Percent-encodes a query value: unreserved bytes stay, everything else is escaped.
std::string queryEncoded(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Read as unsigned so that bytes above 127 are valid arguments for isalnum and both hex
    // indexes stay within 0 to 15.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // A space (0x20) becomes "%20"; a two-byte UTF-8 character is escaped byte by byte,
            // for example C3 A9 as "%C3%A9".
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

std::string Config_CrossPromotion::GetURLOfPromo(Promo promo) const {
    const auto it = urlByPromo.find(promo);
    return it == urlByPromo.end() ? std::string() : it->second;
}

std::string Config_CrossPromotion::GetSpriteNameOfPromo(Promo promo) const {
    const auto it = spriteNameByPromo.find(promo);
    return it == spriteNameByPromo.end() ? std::string() : it->second;
}

void Config_CrossPromotion::onCreate() {
    const Config_Analytics* analytics = entity().getComponent<Config_Analytics>();
    if (!analytics) {
        // With several such components in the scene, the first one found decides the bundle id.
        const auto found = engine().findComponents<Config_Analytics>();
        if (!found.empty()) analytics = found.front();
    }
    // An empty identifier is treated like a missing component and falls back to the application's
    // id.
    const std::string bundle = analytics && !analytics->bundleIdentifier.empty() ? analytics->bundleIdentifier
                                                                                 : engine().application().bundleId;
    // The service pointer may be null; Build then produces rows with empty links and names.
    Build(engine().service<CrossPromotionSettings>(), bundle);
}

void Config_CrossPromotion::Build(const CrossPromotionSettings* settings, std::string_view bundleIdentifier) {
    // Set before the loop because each link ends with it. The bundle "com.example.game" gives
    // "&referrer=utm_source%3Dcom.example.game%26utm_campaign%3DInhouse"; the inner '=' and '&'
    // are escaped so that the store receives a single referrer value.
    campaingID = std::string(REFERRER_1) + queryEncoded(bundleIdentifier) + REFERRER_2;
    GOOGLE_PLAY_DEVELOPER_URL = settings && !settings->publisher.empty()
                                    ? GOOGLE_PLAY_DEVELOPER_URL_PREFIX + queryEncoded(settings->publisher)
                                    : std::string();
    urlByPromo.clear();
    spriteNameByPromo.clear();
    for (Promo promo : kPromos) {
        // Stays empty when the settings have no such row, so both maps still get an entry for each
        // value in kPromos.
        CrossPromotionSettings::Row row;
        if (settings) {
            if (const auto it = settings->rows.find(promo); it != settings->rows.end()) row = it->second;
        }
        // The id is inserted unescaped, which relies on isPackageId admitting only letters,
        // digits, '_' and '.'. Without an id the link stays empty, since a prefix with only the
        // campaign text would lead nowhere.
        urlByPromo[promo] = row.packageId.empty() ? std::string() : GOOGLE_PLAY_URL_PREFIX + row.packageId + campaingID;
        spriteNameByPromo[promo] = row.sprite;
    }
}

bool CrossPromotionSettings::isPackageId(std::string_view text) {
    if (text.empty() || text.size() > kMaxPackageIdBytes) return false;
    for (char c : text) {
        // The cast matters where char is signed: a negative argument to isalnum is undefined.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.') return false;
    }
    return true;
}

engine::Result<CrossPromotionSettings> CrossPromotionSettings::Load(const std::filesystem::path& variantsFile) {
    auto bytes = engine::readContentFile(variantsFile, "variant texts", kMaxVariantsFileBytes);
    if (!bytes) return engine::makeError(bytes.error());
    auto doc = engine::parseJsonText(*bytes, variantsFile.string());
    if (!doc) return engine::makeError(doc.error().message);
    CrossPromotionSettings settings;
    const std::string where = variantsFile.string() + ": crossPromotion";
    // A variant without promotions is valid and gets empty settings; once the key is present, a
    // value of the wrong shape is an error.
    if (!doc->is_object() || !doc->contains("crossPromotion")) return settings;
    const nlohmann::json& object = (*doc)["crossPromotion"];
    if (!object.is_object()) return engine::makeError(where + " is not an object");
    if (const auto it = object.find("publisher"); it != object.end()) {
        if (!it->is_string() || it->get_ref<const std::string&>().size() > kMaxPublisherBytes) {
            return engine::makeError(where + ".publisher is not a text of at most 100 bytes");
        }
        settings.publisher = it->get<std::string>();
    }
    const auto rows = object.find("rows");
    if (rows == object.end()) return settings;
    if (!rows->is_object()) return engine::makeError(where + ".rows is not an object");
    for (auto it = rows->begin(); it != rows->end(); ++it) {
        const auto promo = engine::enumFromName<Config_CrossPromotion::Promo>(it.key());
        // None is a registered enum name, so the lookup alone could accept "None" as a row; it has
        // to be refused separately.
        if (!promo || *promo == Config_CrossPromotion::Promo::None) {
            // The unknown key is cut to 32 bytes so that a long one cannot flood the message.
            return engine::makeError(where + ".rows: \"" + it.key().substr(0, 32) + "\" is not a promotion row");
        }
        const std::string rowWhere = where + ".rows." + it.key();
        if (!it->is_object()) return engine::makeError(rowWhere + " is not an object");
        Row row;
        if (const auto p = it->find("packageId"); p != it->end()) {
            // A JSON null is not a string and fails here; leaving the key out is the way to have
            // no package id.
            if (!p->is_string() || !isPackageId(p->get_ref<const std::string&>())) {
                return engine::makeError(rowWhere + ".packageId is not a store package id");
            }
            row.packageId = p->get<std::string>();
        }
        if (const auto s = it->find("sprite"); s != it->end()) {
            if (!s->is_string() || s->get_ref<const std::string&>().size() > kMaxSpriteNameBytes) {
                return engine::makeError(rowWhere + ".sprite is not a text of at most 64 bytes");
            }
            row.sprite = s->get<std::string>();
        }
        // Rows gather in a local object, so an error in a later row discards the earlier ones as
        // well.
        settings.rows[*promo] = std::move(row);
    }
    return settings;
}
