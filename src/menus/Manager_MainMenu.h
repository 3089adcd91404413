#pragma once
// The main-menu manager, on the persistent manager object: whether the privacy-policy banner is
// due (a player whose time zone places them in Europe sees it until they act on it), the rate-us
// prompt every third arrival at the menu in a run, rating the game in the store, and the current
// menu screen.

#include <filesystem>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "platform/engine/Result.h"

class Data_MainMenu;
class GUI_MainMenu;

class Manager_MainMenu : public Singleton<Manager_MainMenu> {
public:
    static constexpr const char* GOOGLE_RATE_LINK = "market://details?id=";
    static constexpr int RATE_US_FREQUENCY = 3;  ///< menu arrivals from one rate-us prompt to the next
    static constexpr int kMenuSceneIndex = 1;
    /// Where a build gives its privacy-policy page: this key of content/variants.json.
    static constexpr const char* kPolicyUrlKey = "policyUrl";
    static constexpr std::size_t kMaxPolicyUrlBytes = 2048;

    /// The privacy-policy page (http or https) that OPEN_POLICY opens: the build's setting, read
    /// from the content's variants file when the manager is created; empty when the build has none.
    std::string POLICY_URL;
    engine::Ref<Data_MainMenu> dataMainMenu;  ///< found on the manager's own object when it starts
    std::vector<std::string> EUcountries;     ///< two-letter codes, filled by the banner decision
    /// Menu arrivals since the last rate-us prompt: the stored "RateUsCounter" when the manager
    /// starts, then counted in memory only (never written back).
    int rateUsCounter = 0;
    engine::Ref<GUI_MainMenu> guiMainMenu;  ///< the current menu screen; set by the screen when created

    /// Marks the policy viewed and hides the banner.
    void ClosePolicy();
    /// ClosePolicy, then opens POLICY_URL in the system browser.
    void OpenPolicy();
    /// Hides the rate button, opens the store page of this game and stores "RateUs".
    void RateUs();
    /// Shows the banner when the time zone is European and the policy was never viewed; else hides it.
    void CheckUEBanner();
    /// The store page of this game: GOOGLE_RATE_LINK and the analytics configuration's bundle id
    /// (the application's when there is none).
    std::string RateLink() const;

    /// Reads the policy page's address from a variants file: the text at kPolicyUrlKey, an
    /// http(s) link without blanks or control characters, at most kMaxPolicyUrlBytes. An absent
    /// key gives an empty text; anything else wrong is an error naming the file and the key.
    static engine::Result<std::string> LoadPolicyUrl(const std::filesystem::path& variantsFile);

    void onCreate() override;
    void onStart() override;
    /// At each arrival at the menu scene: counts towards the rate-us prompt, or hides the rate
    /// button for good once the player has rated.
    void onSceneLoaded(int buildIndex) override;

private:
    void RefreshRateUsCounter();
    void LoadUECountries();
    /// The offset from UTC at the current local time, truncated toward zero to whole hours, in
    /// `timeZone`; true for 0, 1 and 2, and for 3 in daylight-saving time only.
    bool IsEuByTimeZone(int& timeZone);
    /// The mobile network's country in `country` and whether it is in EUcountries. No telephony
    /// service exists on this platform: the country reads as empty. The banner does not ask it.
    bool IsEUByNetworkCountryIso(std::string& country);
};
