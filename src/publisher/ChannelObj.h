#pragma once
// The channel configuration as the shell reports it: which channel and platform the game runs
// on, the support address, and which channel buttons the menus show.

#include <string>
#include <utility>

#include "platform/engine/EnumNames.h"

enum class Channel {
    Null = 0,
    vivo = 1,
    huawei = 2,
    huawei_o = 3,
    huawei_blank = 4,
    test = 5,
    xiaomi = 6,
    oppo = 7,
    vivo_rpk = 8,
    vivo_o_rpk = 9,
    oppo_rpk = 10,
    oppo_o_rpk = 11,
    xiaomi_rpk = 12,
    xiaomi_o_rpk = 13,
    huawei_rpk = 14,
    huawei_o_rpk = 15,
    wx = 16,
    other = 17,
};
DRIVESIM_ENUM_NAMES(Channel, Null, vivo, huawei, huawei_o, huawei_blank, test, xiaomi, oppo, vivo_rpk, vivo_o_rpk, oppo_rpk,
                    oppo_o_rpk, xiaomi_rpk, xiaomi_o_rpk, huawei_rpk, huawei_o_rpk, wx, other);

enum class Platform { Android = 0, Ios = 1, WebGL = 2, Rpk = 3, Ohter = 4, Pc = 5, Null = 6 };
DRIVESIM_ENUM_NAMES(Platform, Android, Ios, WebGL, Rpk, Ohter, Pc, Null);

/// Handed to the handlers of channel-configuration requests; read-only once made.
class ChannelObj {
public:
    ChannelObj(Channel initChannel, Platform platform, std::string mail, bool moreGames, bool ysclBtn, bool showMail,
               bool showAdIcon, bool showLogout, bool showExit)
        : initChannel_(initChannel), platform_(platform), mail_(std::move(mail)), moreGames_(moreGames), ysclBtn_(ysclBtn),
          showMail_(showMail), showAdIcon_(showAdIcon), showLogout_(showLogout), showExit_(showExit) {}

    Channel initChannel() const { return initChannel_; }
    Platform platform() const { return platform_; }
    const std::string& mail() const { return mail_; }   ///< the support e-mail text to show
    bool moreGames() const { return moreGames_; }       ///< the more-games button is shown
    bool ysclBtn() const { return ysclBtn_; }           ///< the privacy-policy button is shown
    bool showMail() const { return showMail_; }         ///< the support e-mail is shown
    bool showAdIcon() const { return showAdIcon_; }     ///< the ad icon is shown
    bool showLogout() const { return showLogout_; }     ///< the logout button is shown
    bool showExit() const { return showExit_; }         ///< the exit button is shown

private:
    Channel initChannel_;
    Platform platform_;
    std::string mail_;
    bool moreGames_, ysclBtn_, showMail_, showAdIcon_, showLogout_, showExit_;
};
