#pragma once
// The floating icon ad: a small "mini" icon or a card, placed at a screen edge or corner as the
// native shell's message says (ClientIdeMessage's callIconNaviteData), its images fetched by
// address, its shows, clicks, downloads and closes reported with the "icon_" commands.
// docs/native-ads.md has the layout.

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
class Widget;
}  // namespace ui

class ADCanvasIconInfo : public engine::Component {
public:
    static void describe(engine::ComponentType<ADCanvasIconInfo>& type);  ///< the scene elements below

    engine::Ref<engine::Entity> Icon_NativeGroup;  ///< the whole icon layer
    engine::Ref<engine::Entity> Icon_miniAD;
    engine::Ref<ui::Sprite> Icon_miniAdImage;
    engine::Ref<ui::Sprite> Icon_miniAdCloseBtn;
    engine::Ref<engine::Entity> Icon_miniAdCloseIcon;
    engine::Ref<engine::Entity> Icon_NativeAd;  ///< the card form
    engine::Ref<engine::Entity> Icon_AdImageGroup;
    engine::Ref<ui::Sprite> Icon_AdImage;
    engine::Ref<engine::Entity> Icon_AdTextGroup;
    engine::Ref<engine::Entity> Icon_AdSmallGroup;
    engine::Ref<ui::Sprite> Icon_AdSmallImage;
    engine::Ref<engine::Entity> Icon_AdThreeGroup;
    std::vector<engine::Ref<ui::Sprite>> Icon_AdThreeImages;
    engine::Ref<engine::Entity> Icon_AdVideoGroup;
    engine::Ref<ui::Sprite> Icon_Advideo;
    engine::Ref<ui::Sprite> Icon_AdCloseBtn;
    engine::Ref<engine::Entity> Icon_AdCloseIcon;
    engine::Ref<ui::Label> Icon_AdSourceText;
    engine::Ref<ui::Label> Icon_AdTitle;

    bool AdTextGroupBtn = false;
    bool AdCloseIconBtn = false;
    std::string adId;

    void showNativeAD(const VluNaviteAdData& data);
    void infoNative();
    void clickNativeBtn();
    void onNativeDownload();
    void onNativeClose();
    void onCallNativeClose();
    void clickNativeCloseBg();
    void clickNativeTextGroup();
    /// No video player in this game: does nothing (see ADCanvasInfo::Func).
    void Func() {}
    /// Places `rect` by the icon's edge, corner or centre and offsets (canvas units), its
    /// position kept within the screen's size in pixels.
    void positionAssay(ui::Widget& rect, const VluIconAd& icon);
    void setIconShow(bool shown);

    bool shown() const;       ///< the icon layer is up
    bool miniShown() const;   ///< in its mini form
    NativeAdMedia mediaShown() const { return media_; }

private:
    void download(const std::string& url, const engine::Ref<ui::Sprite>& target);
    NativeAdMedia media_ = NativeAdMedia::None;
    std::uint64_t generation_ = 0;
};
