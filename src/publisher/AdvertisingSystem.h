#pragma once
// Direct calls of the native shell's activity methods that take no argument (and one that takes
// the award). Nothing in the game calls them; they are here for channels that expect them.

#include <string>

class AdvertisingSystem {
public:
    static void ADShowTable();
    static void ADShowSceneNative();
    static void ADShowNative();
    static void ADShowPop();
    static void ADShowQuit();
    static void ADShowMobileType();
    static void ADYinSiZhengCe();
    static void ADLogout();
    /// Logs "ADShowMoreExciting" and calls "ADMoreExciting".
    static void ADShowMoreExciting();
    static void ADShowAward(const std::string& award);
};
