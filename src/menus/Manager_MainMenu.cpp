/*
 * Decides what the main menu offers beyond its screen: the privacy banner, the policy page and the
 * prompt to rate the game. Creation reads the policy link and start loads the stored arrival
 * count; each later arrival at the menu scene advances that count or hides the rate button. The
 * results reach the player through guiMainMenu, which may be unset, so each use checks it first.
 */
#include "menus/Manager_MainMenu.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/Manager_PlayerSettings.h"
#include "menus/Data_MainMenu.h"
#include "menus/GUI_MainMenu.h"
#include "platform/engine/Engine.h"
#include "platform/engine/JsonFile.h"
#include "platform/engine/Log.h"
#include "platform/services/TimeZone.h"
#include "platform/ui/Button.h"
#include "remote/Config_Analytics.h"
#include "scenario/MultigameResources.h"

namespace {

void hide(const engine::Ref<ui::Button>& button) {
    if (ui::Button* b = button.get()) b->entity().setActive(false);
}

}  // namespace

// Each check narrows what the next one may assume: readable bytes, valid JSON, an object, a text
// value, a bounded length, then scheme and characters. A root that is not an object counts as
// having no link, not as an error.
engine::Result<std::string> Manager_MainMenu::LoadPolicyUrl(const std::filesystem::path& variantsFile) {
    const std::string name = variantsFile.string();
    auto bytes = engine::readContentFile(variantsFile, "variant texts", std::size_t{1} << 20);
    if (!bytes) return bytes.error();
    auto doc = engine::parseJsonText(*bytes, name);
    if (!doc) return doc.error();
    if (!doc->is_object()) return std::string();
    auto it = doc->find(kPolicyUrlKey);
    if (it == doc->end()) return std::string();
    if (!it->is_string()) return engine::makeError(name + ": " + kPolicyUrlKey + " is not a text");
    const std::string& url = it->get_ref<const std::string&>();
    if (url.size() > kMaxPolicyUrlBytes) {
        return engine::makeError(name + ": " + kPolicyUrlKey + " is longer than " + std::to_string(kMaxPolicyUrlBytes) + " bytes");
    }
    const std::string scheme = engine::Application::schemeOf(url);
    const bool printable = std::all_of(url.begin(), url.end(), [](char c) {
        // The unsigned cast matters where char is signed: a UTF-8 byte such as 0xC3 would compare
        // as negative and be refused.
        const auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u != 0x7F;
    });
    if ((scheme != "http" && scheme != "https") || !printable) {
        return engine::makeError(name + ": " + kPolicyUrlKey + " is not an http or https link");
    }
    return url;
}

void Manager_MainMenu::onCreate() {
    // With an error code, exists() reports a failed lookup as false instead of throwing, so such a
    // folder is treated like one without the file.
    std::error_code ec;
    const auto file = engine().contentRoot() / MultigameResources::kVariantTextsFile;
    if (!std::filesystem::exists(file, ec)) return;  // a content folder without build texts
    auto url = LoadPolicyUrl(file);
    if (!url) {
        engine::logError(url.error().message + "; the privacy policy cannot be opened", &entity());
        return;
    }
    POLICY_URL = std::move(*url);
}

void Manager_MainMenu::onStart() {
    dataMainMenu = getComponent<Data_MainMenu>();
    Manager_PlayerSettings* settings = Manager_PlayerSettings::instance();
    rateUsCounter = settings ? settings->GetRateUsCounter() : 0;
}

void Manager_MainMenu::ClosePolicy() {
    if (Data_MainMenu* data = dataMainMenu.get()) data->setPolicyViewed(true);
    if (GUI_MainMenu* gui = guiMainMenu.get()) gui->ShowPolicy(false);
}

void Manager_MainMenu::OpenPolicy() {
    // The banner is closed and the policy marked viewed before the link is handed over, whatever
    // the browser then does.
    ClosePolicy();
    engine().application().openUrl(POLICY_URL);
}

std::string Manager_MainMenu::RateLink() const {
    // The configuration on this object wins over one found elsewhere in the engine.
    const Config_Analytics* analytics = getComponent<Config_Analytics>();
    if (!analytics) analytics = engine().findComponent<Config_Analytics>();
    const std::string& bundle =
        analytics && !analytics->bundleIdentifier.empty() ? analytics->bundleIdentifier : engine().application().bundleId;
    return GOOGLE_RATE_LINK + bundle;
}

void Manager_MainMenu::RateUs() {
    if (GUI_MainMenu* gui = guiMainMenu.get()) hide(gui->btRateUs);
    const std::string link = RateLink();
    engine::logInfo(link, &entity());
    engine().application().openUrl(link);
    // onSceneLoaded reads this flag at later arrivals and then hides the button instead of
    // counting.
    if (Manager_PlayerSettings* settings = Manager_PlayerSettings::instance()) settings->SetRateUs(true);
}

void Manager_MainMenu::CheckUEBanner() {
    LoadUECountries();
    int timeZone = 0;
    const bool europe = IsEuByTimeZone(timeZone);
    const Data_MainMenu* data = dataMainMenu.get();
    // Without the data component the policy counts as not viewed, so a European player still sees
    // the banner.
    const bool viewed = data && data->policyViewed();
    if (GUI_MainMenu* gui = guiMainMenu.get()) gui->ShowPolicy(europe && !viewed);
}

void Manager_MainMenu::onSceneLoaded(int buildIndex) {
    if (buildIndex != kMenuSceneIndex) return;
    Manager_PlayerSettings* settings = Manager_PlayerSettings::instance();
    // Missing settings count as not rated.
    if (!settings || !settings->GetRateUs()) {
        RefreshRateUsCounter();
    } else if (GUI_MainMenu* gui = guiMainMenu.get()) {
        hide(gui->btRateUs);
    }
}

void Manager_MainMenu::RefreshRateUsCounter() {
    // Starting from 0, the third arrival reaches 3, prompts and resets to 0; a stored 2 prompts at
    // the first arrival.
    ++rateUsCounter;
    if (rateUsCounter == RATE_US_FREQUENCY) {
        if (GUI_MainMenu* gui = guiMainMenu.get()) gui->ShowRateUs();
        rateUsCounter = 0;
    }
}

void Manager_MainMenu::LoadUECountries() {
    // Filled afresh at each menu start: the list is the same every time, and appending it again
    // would only grow it by 31 codes per visit.
    EUcountries = {"AT", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR", "GF", "PF", "TF", "DE", "GR", "HU",
                   "IE", "IT", "LV", "LT", "LU", "MT", "NL", "PL", "PT", "RO", "SK", "SI", "ES", "SE", "GB"};
}

bool Manager_MainMenu::IsEuByTimeZone(int& timeZone) {
    const services::TimeZoneNow zone = services::timeZoneOf(engine()).now();
    timeZone = static_cast<int>(std::trunc(zone.utcOffsetHours));
    // Eastern Europe is at UTC+2 and moves to UTC+3 in summer, so 3 counts only during daylight
    // saving. An offset of 3.5 truncates to 3 and takes the same test.
    if (timeZone == 3) return zone.daylightSaving;
    return timeZone == 0 || timeZone == 1 || timeZone == 2;
}

bool Manager_MainMenu::IsEUByNetworkCountryIso(std::string& country) {
    country.clear();
    std::string upper = country;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return std::find(EUcountries.begin(), EUcountries.end(), upper) != EUcountries.end();
}
