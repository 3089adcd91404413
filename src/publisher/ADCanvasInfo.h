#pragma once
// The full native-ad card: filled from the native shell's message (ClientIdeMessage's
// callNaviteData), with its images fetched by address, and its shows, clicks, downloads and
// closes reported back to the shell. The card's buttons call the operations below
// (NativeAdButton). docs/native-ads.md has the card.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"
#include "publisher/NativeAdCard.h"
#include "publisher/VluNaviteAdData.h"

namespace ui {
class Label;
class Sprite;
}  // namespace ui

class ADCanvasInfo : public engine::Component {
public:
    static void describe(engine::ComponentType<ADCanvasInfo>& type);  ///< the scene elements below

    engine::Ref<engine::Entity> NativeAd;  ///< the card
    engine::Ref<engine::Entity> AdImageGroup;
    engine::Ref<ui::Sprite> AdImage;
    engine::Ref<engine::Entity> AdTextGroup;
    engine::Ref<engine::Entity> AdSmallGroup;
    engine::Ref<ui::Sprite> AdSmallImage;
    engine::Ref<engine::Entity> AdThreeGroup;  ///< carries the group's own image
    std::vector<engine::Ref<ui::Sprite>> AdThreeImages;
    engine::Ref<engine::Entity> AdVideoGroup;
    engine::Ref<ui::Sprite> Advideo;
    engine::Ref<ui::Sprite> AdCloseBtn;  ///< the close area
    engine::Ref<engine::Entity> AdCloseIcon;
    engine::Ref<engine::Entity> AdBtn;
    engine::Ref<ui::Label> AdBtnText;
    engine::Ref<ui::Label> AdSourceText;
    engine::Ref<ui::Label> AdTitle;

    bool AdTextGroupBtn = false;  ///< a tap on the texts counts as a click
    bool AdCloseIconBtn = false;  ///< a tap on the close area counts as a click
    std::string adId;

    void onStart() override;
    void onFrame() override;
    void onDestroy() override;

    void showNativeAD(const VluNaviteAdData& data);
    /// Resets the card: media groups hidden, texts and images empty, flags cleared.
    void infoNative();
    void clickNativeBtn();
    void onNativeDownload();
    /// The player closed the card: hidden, reset, reported.
    void onNativeClose();
    /// The shell asked to hide the card: hidden and reset, not reported.
    void onCallNativeClose();
    void clickNativeCloseBg();
    void clickNativeTextGroup();
    /// Plays the video attached to the video image. This game has no video player: the video card
    /// shows its first image, and this does nothing.
    void Func();

    bool shown() const;
    NativeAdMedia mediaShown() const { return media_; }

private:
    void download(const std::string& url, const engine::Ref<ui::Sprite>& target);
    NativeAdMedia media_ = NativeAdMedia::None;
    std::uint64_t generation_ = 0;  ///< counts resets; a download of an older card is dropped
    int fittedWidth_ = 0, fittedHeight_ = 0;
    int backKeyHandler_ = 0;  ///< its AndroidBackButton front handler
};
