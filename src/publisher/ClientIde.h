#pragma once
// The command names of the native shell: each is a method of the shell's activity, called with
// one text argument (ClientIdeSystem).

#include <string>

struct ClientIde {
    static inline const std::string Interstitial = "ADInterstitial";       ///< show an interstitial
    static inline const std::string Video = "ADShowVideo";                 ///< show a rewarded video
    static inline const std::string NativeNt = "ADShowNativeNt";           ///< native ad, variant (no caller)
    static inline const std::string Native = "ADShowNative";               ///< native ad in a slot (parameter: slot id)
    static inline const std::string iconNative = "showIconNavtive";        ///< icon ad (no caller)
    static inline const std::string HideNative = "ADHideNative";           ///< hide the native ad (no caller)
    static inline const std::string Quit = "ADShowQuit";                   ///< the channel's quit dialog
    static inline const std::string MoreExciting = "ADShowMoreExciting";   ///< the channel's page of more games
    static inline const std::string Yscl = "YinSiZhengCe";                 ///< the channel's privacy-policy page
    static inline const std::string Alert = "ADShowAlert";                 ///< native alert with a message
    static inline const std::string Toast = "ADShowTost";                  ///< native toast with a message
    static inline const std::string TestNative = "TestADShowNative";       ///< test variant of Native
    static inline const std::string TestInterstitial = "TestADInterstitial";  ///< test variant of Interstitial
    static inline const std::string TestVideo = "TestADShowVideo";         ///< test variant of Video
    static inline const std::string Ready = "onReady";                     ///< the receiver is up
    static inline const std::string ChannelInfo = "onChannelInfo";         ///< asks for the channel configuration
    static inline const std::string Logout = "onLogout";                   ///< account logout
    static inline const std::string ABPath = "onAbPath";                   ///< asks for content-bundle paths (no caller)
};
