#pragma once
// The native-ad message the native shell sends (callNaviteData, callIconNaviteData), read field
// by field. Every field is optional (a missing one keeps its default); a field of the wrong JSON
// type, a message that is not a JSON object, one larger than kMaxBytes or nested deeper than
// kMaxDepth, or lists longer than kMaxListItems make the message unreadable.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

struct VluADConfig {
    bool closeBgBtn = false;  ///< a tap on the close area counts as an ad click
    bool isTest = false;      ///< draw the close area visibly
    bool isTextBtn = false;   ///< a tap on the text group counts as an ad click
    int closeBtnWidth = 0;    ///< canvas units
    int closeBtnHeight = 0;
    int closePosX = 0;
    int closePosY = 0;
};

struct VluNaviteAdItem {
    std::string adId, title, desc, source, icon;  ///< `icon` is an image address
    std::vector<std::string> imgUrlList, videoUrlList, videoRatio;
    std::string logoUrl, clickBtnTxt;
    int creativeType = 0;
    int interactionType = 0;
};

struct VluIconAd {
    int type = 0;              ///< 2: the small "mini" icon; anything else: the card form
    std::string horizontal;    ///< "left", "right", anything else: centre
    std::string vertical;      ///< "top", "bottom", anything else: middle
    int horizontal_num = 0;    ///< canvas units
    int vertical_num = 0;
};

struct VluNaviteAdData {
    static constexpr std::size_t kMaxBytes = 64 * 1024;
    static constexpr int kMaxDepth = 8;
    static constexpr std::size_t kMaxListItems = 64;

    std::vector<VluNaviteAdItem> adList;
    int code = 0;  ///< 200: an ad is present
    VluADConfig config;
    VluIconAd icon;

    /// The message's record, or nothing when it cannot be read.
    static std::optional<VluNaviteAdData> Parse(const std::string& json);
    /// The whole record as JSON text (what the canvases print).
    std::string ToJson() const;
};

/// The configuration as JSON text.
std::string ToJson(const VluADConfig& config);
