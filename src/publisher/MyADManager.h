#pragma once
// The publisher layer's ad requests at fixed menu and HUD points. So far it records the requests
// it would send to the native shell (the channel bridge comes with the publisher layer).

#include <string>
#include <vector>

#include "core/MyADSingleton.h"

class MyADManager : public MyAD::Singleton<MyADManager> {
public:
    /// Native-ad slot 108: the loading screen's way back to the menu.
    void ShowAd108() { request("ADShowNative", "108"); }
    /// Native-ad slot 103: the pause menu.
    void ShowAd103() { request("ADShowNative", "103"); }
    void ShowADInterstitialTest() { request("ADShowInterstitial", ""); }

    /// The requests made so far (command and argument), oldest first.
    const std::vector<std::pair<std::string, std::string>>& requests() const { return requests_; }

private:
    void request(const std::string& command, const std::string& argument);
    std::vector<std::pair<std::string, std::string>> requests_;
};
