/*
 * Turns one JSON text of string fields into typed settings and hands them to the cross-promotion
 * manager, the first Data_Ads found and the run-wide FirebaseData. ParseJSON drives the work:
 * ReadRemoteConfigData checks the text and splits it into records, convert turns the first
 * record's texts into numbers and flags, and the event goes out last. A bad text does not stop the
 * slots and ad timings from being written: they take their failure values. Later records are read
 * but not applied. Creation fills the default set and starts two timed tasks; it does not call
 * ParseJSON.
 */
#include "remote/FirebaseRemoteConfigManager.h"

#include <charconv>
#include <memory>
#include <cmath>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ads/Config_Ads.h"
#include "ads/Data_Ads.h"
#include "core/RunStatics.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/JsonFile.h"
#include "platform/engine/Log.h"
#include "remote/Manager_CrossPromotion.h"

namespace {

// Reached through shared() as part of the run's statics, so the data and the event do not depend
// on which component applied the text.
struct Shared {
    FirebaseData fetchedData;
    // Held by pointer: a new run starts the statics over by assignment, which events do not allow.
    std::shared_ptr<Event<FirebaseData>> onRemoteFileRead = std::make_shared<Event<FirebaseData>>();
};
Shared& shared() { return runStatics<Shared>(); }

// Returns a view into the caller's text, not a copy, so it must not outlive that text. Blank input
// such as two spaces and a tab comes back empty, which the number conversions report with a reason
// of its own.
std::string_view trimmed(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

/// A conversion's result, or the reason it failed (logged after the key's message).
template <class T>
struct Converted {
    // Empty exactly when the conversion failed; reason then says why, and is left blank on
    // success.
    std::optional<T> value;
    std::string reason;
};

// Cuts by bytes: a 45-byte text gives its first 40 and an ellipsis, one of 40 is given whole.
std::string quoted(std::string_view text) {
    constexpr std::size_t kShown = 40;  // enough to recognise it, never a whole hostile text
    return "\"" + std::string(text.substr(0, kShown)) + (text.size() > kShown ? "…" : "") + "\"";
}

// Reads the whole trimmed text or nothing. from_chars takes no leading plus sign, so one is
// dropped first: " +12 " gives 12, while 2147483648 is one past the largest 32-bit int and is
// refused.
Converted<int> toInteger(std::string_view text) {
    std::string_view t = trimmed(text);
    if (t.empty()) return {std::nullopt, "the text is empty"};
    if (t.front() == '+') t.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (error == std::errc::result_out_of_range) return {std::nullopt, quoted(text) + " is out of the integer range"};
    // The end check is what refuses a number followed by other text: for "12.5" from_chars
    // succeeds with 12 and stops at the point.
    if (error != std::errc() || end != t.data() + t.size()) return {std::nullopt, quoted(text) + " does not read as an integer"};
    return {value, {}};
}

// Follows toInteger's steps for a float, with the point as the decimal sign whatever the locale:
// "1.5" and "1e2" are read as 1.5 and 100, and "1,5" fails since reading stops at the comma.
Converted<float> toDecimal(std::string_view text) {
    std::string_view t = trimmed(text);
    if (t.empty()) return {std::nullopt, "the text is empty"};
    if (t.front() == '+') t.remove_prefix(1);
    float value = 0.0f;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) return {std::nullopt, quoted(text) + " is out of range"};
    if (error != std::errc() || end != t.data() + t.size()) return {std::nullopt, quoted(text) + " does not read as a decimal number"};
    // from_chars accepts words such as "inf" and "nan", so a successful read can still yield a
    // value that no delay can use.
    if (!std::isfinite(value)) return {std::nullopt, quoted(text) + " is not a finite number"};
    return {value, {}};
}

// Lowers the letters of the text alone, so the words it is compared with must be in lower case. "
// True " gives true; "1" and an empty text are failures, not false.
Converted<bool> toBool(std::string_view text) {
    const std::string_view t = trimmed(text);
    const auto equalsIgnoringCase = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const char c = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
            if (c != b[i]) return false;
        }
        return true;
    };
    if (equalsIgnoringCase(t, "true")) return {true, {}};
    if (equalsIgnoringCase(t, "false")) return {false, {}};
    return {std::nullopt, quoted(text) + " is neither true nor false"};
}

/// Converts the first record's field or logs the key's failure and gives `fallback`.
template <class T>
T convert(const SimusConfig* first, std::string SimusConfig::*field, const char* key, Converted<T> (*conversion)(std::string_view),
          T fallback) {
    // Without a record each key still reports and takes its fallback, so a text with no record
    // logs these two lines for each of the seven keys that ParseJSON reads before it returns.
    if (!first) {
        engine::logError(std::string("Error al parsear el parametro ") + key);
        engine::logError("There is no first record in simu_configure_info");
        return fallback;
    }
    Converted<T> converted = conversion(first->*field);
    if (converted.value) return *converted.value;
    engine::logError(std::string("Error al parsear el parametro ") + key);
    engine::logError(converted.reason);
    return fallback;
}

// Writes the shortest digits that read back as the same float, so 0.1 is logged as 0.1 where
// std::to_string would give 0.100000.
std::string numberText(float value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::to_string(value);
}

const char* boolText(bool value) { return value ? "true" : "false"; }

}  // namespace

Event<FirebaseData>& FirebaseRemoteConfigManager::OnRemoteFileRead() { return *shared().onRemoteFileRead; }
FirebaseData& FirebaseRemoteConfigManager::fetchedData() { return shared().fetchedData; }

void FirebaseRemoteConfigManager::describe(engine::ComponentType<FirebaseRemoteConfigManager>& type) {
    type.field("defaultEconomyJSON", &FirebaseRemoteConfigManager::defaultEconomyJSON)
        .field("defaultJSON", &FirebaseRemoteConfigManager::defaultJSON);
}

void FirebaseRemoteConfigManager::onCreate() {
    // Announced as information: an error line at every start would make the log's error count
    // mean nothing.
    engine::logInfo("FirebaseRemoteConfigManager: start", &entity());
    Init();
}

void FirebaseRemoteConfigManager::Init() {
    // Emptied first so that a repeated call leaves one entry for the key, not two.
    defaults.clear();
    defaults.emplace_back(kParameterName, defaultEconomyJSON);
    startTask(SendRemoteConfigStatusEvent());
    startTask(SetFirebaseValues());
}

void FirebaseRemoteConfigManager::GetFirebaseConfig() { startTask(SetFirebaseValues()); }

engine::FrameTask FirebaseRemoteConfigManager::SendRemoteConfigStatusEvent() { co_await engine::waitSeconds(60.0); }

engine::FrameTask FirebaseRemoteConfigManager::SetFirebaseValues() { co_await engine::waitSeconds(2.0); }

// Returns false with a reason for a text it refuses, and true with no records when the list is
// missing or is not an array, so callers must check for an empty list as well. The result is reset
// first and holds no records after a failure.
bool FirebaseRemoteConfigManager::ReadRemoteConfigData(const std::string& text, RemoteConfigData& out, std::string& reason) {
    out = RemoteConfigData{};
    // Size and nesting are checked before the parse, so an oversized text never reaches it. The
    // limit itself passes: 65536 bytes are read, 65537 are not.
    if (text.size() > kMaxJsonBytes) {
        reason = "the text is over " + std::to_string(kMaxJsonBytes) + " bytes";
        return false;
    }
    if (engine::jsonNestingDepth(text, kMaxJsonDepth) > kMaxJsonDepth) {
        reason = "the text nests deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return false;
    }
    // The last argument turns parse exceptions off; bad text yields a discarded value, which is
    // tested next.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        reason = "the text is not valid JSON";
        return false;
    }
    if (!doc.is_object()) {
        reason = "the text is not a JSON object";
        return false;
    }
    const auto list = doc.find("simu_configure_info");
    if (list == doc.end() || !list->is_array()) return true;  // no records: every value fails on its own
    // Ties each key to its member, so a new text field of SimusConfig is read only once it has a
    // row here.
    static const std::pair<const char*, std::string SimusConfig::*> fields[] = {
        {"promo_pause", &SimusConfig::promo_pause},
        {"promo_menu", &SimusConfig::promo_menu},
        {"delay_regular_ads", &SimusConfig::delay_regular_ads},
        {"delay_action_phase_ads", &SimusConfig::delay_action_phase_ads},
        {"mediation_consecutive_ads", &SimusConfig::mediation_consecutive_ads},
        {"admob_consecutive_ads", &SimusConfig::admob_consecutive_ads},
        {"mediation_is_first", &SimusConfig::mediation_is_first},
        {"crosspromo_link", &SimusConfig::crosspromo_link},
        {"crosspromo_image_id", &SimusConfig::crosspromo_image_id},
        {"crosspromo_description", &SimusConfig::crosspromo_description},
        {"crosspromo_enabled", &SimusConfig::crosspromo_enabled},
        {"crosspromo_constantly_show", &SimusConfig::crosspromo_constantly_show},
    };
    for (const nlohmann::json& element : *list) {
        SimusConfig record;
        // An element that is not an object still adds a blank record, which keeps the positions:
        // in a list of 5 followed by an object, the first record is the blank one, and its
        // conversions fail.
        if (element.is_object()) {
            for (const auto& [key, member] : fields) {
                // A value that is not a string counts as absent: the record's fields are texts.
                if (const auto it = element.find(key); it != element.end() && it->is_string()) record.*member = it->get<std::string>();
            }
        }
        out.simu_configure_info.push_back(std::move(record));
    }
    return true;
}

// Works in two stages. The slots and ad timings are converted in every case, with failure values
// where needed; the promoted-link data and the event follow only when there is a first record. A
// null manager or Data_Ads skips the writing but not the conversion, so failures are still logged
// and the summary line stays complete.
void FirebaseRemoteConfigManager::ParseJSON() {
    RemoteConfigData data;
    if (std::string reason; !ReadRemoteConfigData(defaultEconomyJSON, data, reason)) {
        engine::logError("Formato de JSON incorrecto");
        engine::logError(reason);
    }
    // Points into data, which must stay alive and unchanged until the end of the method.
    const SimusConfig* first = data.simu_configure_info.empty() ? nullptr : &data.simu_configure_info.front();
    Manager_CrossPromotion* promotion = Manager_CrossPromotion::instance();
    const auto found = engine().findComponents<Data_Ads>();
    Data_Ads* ads = found.empty() ? nullptr : found.front();

    // -1 is also what a slot with nothing stored reads, so a bad id empties the slot and does not
    // keep the old promotion.
    const int promoMenuID = convert<int>(first, &SimusConfig::promo_menu, "promo_menu", toInteger, -1);
    if (promotion) promotion->SetPromoMenuID(promoMenuID);
    const int promoPauseID = convert<int>(first, &SimusConfig::promo_pause, "promo_pause", toInteger, -1);
    if (promotion) promotion->SetPromoPauseID(promoPauseID);
    const float regular = convert<float>(first, &SimusConfig::delay_regular_ads, "delay_regular_ads", toDecimal,
                                         Config_Ads::DELAY_REGULAR_ADS);
    if (ads) ads->regularAdsDelay = regular;
    const float action = convert<float>(first, &SimusConfig::delay_action_phase_ads, "delay_action_phase_ads", toDecimal,
                                        Config_Ads::DELAY_ACTION_PHASE_ADS);
    if (ads) ads->actionPhaseDelay = action;
    const int mediation = convert<int>(first, &SimusConfig::mediation_consecutive_ads, "mediation_consecutive_ads", toInteger,
                                       Config_Ads::MEDIATION_CONSECUTIVE_ADS);
    if (ads) ads->mediationConsecutiveAds = mediation;
    const int admob = convert<int>(first, &SimusConfig::admob_consecutive_ads, "admob_consecutive_ads", toInteger,
                                   Config_Ads::ADMOB_CONSECUTIVE_ADS);
    if (ads) ads->admobConsecutiveAds = admob;
    const bool mediationFirst = convert<bool>(first, &SimusConfig::mediation_is_first, "mediation_is_first", toBool,
                                              Config_Ads::MEDIATION_IS_FIRST);
    if (ads) ads->mediationIsFirst = mediationFirst;

    engine::logWarning("FIREBASE_JSON_PARSED -->  promoMenuID:" + std::to_string(promoMenuID) +
                       " promoPauseID:" + std::to_string(promoPauseID) + " regularAdsDelay:" + numberText(regular) +
                       " actionPhaseAdsDelay:" + numberText(action) + " mediationConsecutiveAds:" + std::to_string(mediation) +
                       " admobConsecutiveAds:" + std::to_string(admob) + " mediationIsFirst:" + boolText(mediationFirst));
    // Without a record, link data applied earlier stays as it was and no listener is called.
    if (!first) return;

    // Changes the run's shared object in place. Description and link are copied as they are, so a
    // missing key leaves them empty with no error logged.
    FirebaseData& fetched = fetchedData();
    fetched.crosspromo_description = first->crosspromo_description;
    fetched.crosspromo_link = first->crosspromo_link;
    fetched.crosspromo_enabled = convert<bool>(first, &SimusConfig::crosspromo_enabled, "crosspromo_enabled", toBool, false);
    fetched.crosspromo_constantly_show =
        convert<bool>(first, &SimusConfig::crosspromo_constantly_show, "crosspromo_constantly_show", toBool, false);
    fetched.crosspromo_image_id = convert<int>(first, &SimusConfig::crosspromo_image_id, "crosspromo_image_id", toInteger, 0);
    // Raised after the last field is set, so listeners get a complete set and not a mix of old and
    // new values.
    if (OnRemoteFileRead().hasListeners()) OnRemoteFileRead().raise(fetched);
}
