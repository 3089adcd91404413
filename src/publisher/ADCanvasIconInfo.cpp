/*
 * Fills a floating ad icon from a message, shows it in a mini or a card form, and reports what
 * happens to it through ClientIdeSystem. Each new message first goes through the reset, which
 * empties the elements and advances a generation counter; then texts, placement and images are
 * set, and the layer is switched on and the show reported last. Image downloads run as tasks and
 * receive both the generation they started in and the address of the live counter, so an outdated
 * one can be told apart. The ad id outlives the reset, because closing reports it afterwards.
 */
#include "publisher/ADCanvasIconInfo.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/Label.h"
#include "platform/ui/Sprite.h"
#include "publisher/ClientIdeSystem.h"
#include "publisher/NativeAdImage.h"

namespace {
// An empty reference is skipped, here and in the helpers below, so a scene may leave out elements
// it does not use.
void setShown(const engine::Ref<engine::Entity>& object, bool shown) {
    if (engine::Entity* e = object.get()) e->setActive(shown);
}
void setText(const engine::Ref<ui::Label>& label, const std::string& text) {
    if (ui::Label* l = label.get()) l->setText(text);
}
void clearImage(const engine::Ref<ui::Sprite>& sprite) {
    if (ui::Sprite* s = sprite.get()) s->setImage(nullptr);
}
// Reads the entity's own flag, so a hidden parent makes no difference; an empty reference counts
// as hidden.
bool isShown(const engine::Ref<engine::Entity>& object) {
    const engine::Entity* e = object.get();
    return e && e->activeSelf();
}
/// |value| at most `limit`, the sign kept (a limit below 0 leaves 0).
float clampKeepingSign(float value, float limit) {
    // Without this floor a negative limit would come back as a magnitude: value 10 with limit -5
    // gives min = -5, and copysign turns that into 5 instead of 0.
    const float bound = std::max(limit, 0.0f);
    return std::copysign(std::min(std::fabs(value), bound), value);
}
}  // namespace

// Only the scene elements are registered. The tap flags, the ad id, the media form and the
// generation are running state that messages and resets set.
void ADCanvasIconInfo::describe(engine::ComponentType<ADCanvasIconInfo>& type) {
    type.field("Icon_NativeGroup", &ADCanvasIconInfo::Icon_NativeGroup)
        .field("Icon_miniAD", &ADCanvasIconInfo::Icon_miniAD)
        .field("Icon_miniAdImage", &ADCanvasIconInfo::Icon_miniAdImage)
        .field("Icon_miniAdCloseBtn", &ADCanvasIconInfo::Icon_miniAdCloseBtn)
        .field("Icon_miniAdCloseIcon", &ADCanvasIconInfo::Icon_miniAdCloseIcon)
        .field("Icon_NativeAd", &ADCanvasIconInfo::Icon_NativeAd)
        .field("Icon_AdImageGroup", &ADCanvasIconInfo::Icon_AdImageGroup)
        .field("Icon_AdImage", &ADCanvasIconInfo::Icon_AdImage)
        .field("Icon_AdTextGroup", &ADCanvasIconInfo::Icon_AdTextGroup)
        .field("Icon_AdSmallGroup", &ADCanvasIconInfo::Icon_AdSmallGroup)
        .field("Icon_AdSmallImage", &ADCanvasIconInfo::Icon_AdSmallImage)
        .field("Icon_AdThreeGroup", &ADCanvasIconInfo::Icon_AdThreeGroup)
        .field("Icon_AdThreeImages", &ADCanvasIconInfo::Icon_AdThreeImages)
        .field("Icon_AdVideoGroup", &ADCanvasIconInfo::Icon_AdVideoGroup)
        .field("Icon_Advideo", &ADCanvasIconInfo::Icon_Advideo)
        .field("Icon_AdCloseBtn", &ADCanvasIconInfo::Icon_AdCloseBtn)
        .field("Icon_AdCloseIcon", &ADCanvasIconInfo::Icon_AdCloseIcon)
        .field("Icon_AdSourceText", &ADCanvasIconInfo::Icon_AdSourceText)
        .field("Icon_AdTitle", &ADCanvasIconInfo::Icon_AdTitle);
}

bool ADCanvasIconInfo::shown() const { return isShown(Icon_NativeGroup); }
// Needs both flags: setIconShow(false) hides the layer but leaves the mini form's own flag on.
bool ADCanvasIconInfo::miniShown() const { return shown() && isShown(Icon_miniAD); }

// Switches the layer alone. Content, ad id and running downloads stay, so showing it again brings
// back the same icon, and nothing is reported.
void ADCanvasIconInfo::setIconShow(bool shown) { setShown(Icon_NativeGroup, shown); }

// Empties the content but leaves two things to the callers: the layer's own visibility, and adId,
// which onNativeClose still needs after this call.
void ADCanvasIconInfo::infoNative() {
    // Downloads already running hold the older number, which from here on differs from the
    // counter.
    ++generation_;
    media_ = NativeAdMedia::None;
    setShown(Icon_miniAD, false);
    setShown(Icon_NativeAd, false);
    setShown(Icon_AdImageGroup, false);
    setShown(Icon_AdSmallGroup, false);
    setShown(Icon_AdThreeGroup, false);
    setShown(Icon_AdVideoGroup, false);
    setText(Icon_AdSourceText, "");
    setText(Icon_AdTitle, "");
    clearImage(Icon_miniAdImage);
    clearImage(Icon_AdImage);
    clearImage(Icon_AdSmallImage);
    clearImage(Icon_Advideo);
    for (const auto& image : Icon_AdThreeImages) clearImage(image);
    AdTextGroupBtn = false;
    AdCloseIconBtn = false;
}

// The generation goes in twice: by value as it is now, and by address as it will be later.
// Comparing the two after the wait tells whether a reset came in between.
void ADCanvasIconInfo::download(const std::string& url, const engine::Ref<ui::Sprite>& target) {
    startTask(DownloadNativeAdImage(*this, url, target, true, generation_, &generation_));
}

// For "left" and "right", "top" and "bottom", half the rect's size is added to the offset, so a
// rect that pivots on its centre keeps a gap of that offset to the edge. A 200 × 100 rect at left
// 20, top 30 gets anchor (0, 1) and position (120, -80). Any other word means the centre, with the
// offset used as it is.
void ADCanvasIconInfo::positionAssay(ui::Widget& rect, const VluIconAd& icon) {
    const float hw = rect.size.x / 2.0f;
    const float hh = rect.size.y / 2.0f;
    const auto h = static_cast<float>(icon.horizontal_num);
    const auto v = static_cast<float>(icon.vertical_num);
    float x = h, ax = 0.5f;
    if (icon.horizontal == "left") {
        x = hw + h;
        ax = 0.0f;
    } else if (icon.horizontal == "right") {
        x = -(hw + h);
        ax = 1.0f;
    }
    float y = v, ay = 0.5f;
    if (icon.vertical == "top") {
        y = -(hh + v);
        ay = 1.0f;
    } else if (icon.vertical == "bottom") {
        y = hh + v;
        ay = 0.0f;
    }
    const auto& app = engine().application();
    // On a screen 1080 wide, a rect 200 wide may be at most 980 from its anchor: -1500 becomes
    // -980.
    x = clampKeepingSign(x, static_cast<float>(app.screenWidth()) - hw);
    y = clampKeepingSign(y, static_cast<float>(app.screenHeight()) - hh);
    // Equal anchors tie the rect to a single point of its parent, so it keeps its size.
    rect.anchorMin = rect.anchorMax = {ax, ay};
    rect.position = {x, y};
}

// The order matters: the reset comes first so that nothing of the previous ad remains, and adId
// and the report come last so that a message given up halfway is not reported as shown.
void ADCanvasIconInfo::showNativeAD(const VluNaviteAdData& data) {
    infoNative();
    if (data.code != 200) return;
    if (data.adList.empty()) {
        engine::logWarning("The icon ad message has code 200 but no ad in adList; the icon stays hidden");
        return;
    }
    const VluNaviteAdItem& item = data.adList.front();
    setText(Icon_AdSourceText, item.source);
    setText(Icon_AdTitle, item.title);
    // Places both forms, whichever is shown later. Each call uses the widget's own size, so the
    // same offsets can give different positions.
    for (const auto* element : {&Icon_NativeAd, &Icon_miniAD}) {
        if (engine::Entity* e = element->get()) {
            if (auto* widget = e->getComponent<ui::Widget>()) positionAssay(*widget, data.icon);
        }
    }
    AdTextGroupBtn = data.config.isTextBtn;
    AdCloseIconBtn = data.config.closeBgBtn;

    // Calling front() on an empty list is undefined, so a missing address becomes an empty string,
    // which the checks below test for.
    const std::string first = item.imgUrlList.empty() ? std::string() : item.imgUrlList.front();
    // Type 2 is the mini form; every other type gets the card.
    if (data.icon.type == 2) {
        if (ui::Sprite* close = Icon_miniAdCloseBtn.get()) PlaceNativeAdCloseArea(*close, data.config);
        // The ad's own icon wins over its first image. With neither, the mini form still shows,
        // only without a picture.
        const std::string& address = item.icon.empty() ? first : item.icon;
        if (!address.empty()) download(address, Icon_miniAdImage);
        setShown(Icon_miniAD, true);
    } else {
        if (ui::Sprite* close = Icon_AdCloseBtn.get()) PlaceNativeAdCloseArea(*close, data.config);
        const NativeAdMedia media = NativeAdMediaFor(item.creativeType);
        const bool needsAddress = media == NativeAdMedia::Image || media == NativeAdMedia::Video || media == NativeAdMedia::Three;
        if (needsAddress && first.empty()) return;  // as the full card: nothing shown without its image
        switch (media) {
            case NativeAdMedia::Image:
                download(first, Icon_AdImage);
                setShown(Icon_AdImageGroup, true);
                break;
            case NativeAdMedia::Video:
                download(first, Icon_Advideo);
                setShown(Icon_AdVideoGroup, true);
                break;
            case NativeAdMedia::Small:
                if (!first.empty()) download(first, Icon_AdSmallImage);
                setShown(Icon_AdSmallGroup, true);
                break;
            case NativeAdMedia::Three:
                // The icon's three-image form fills its first slot only.
                if (!Icon_AdThreeImages.empty()) download(first, Icon_AdThreeImages.front());
                setShown(Icon_AdThreeGroup, true);
                break;
            case NativeAdMedia::None:
                break;
        }
        // Set in the card branch only, so mediaShown() stays None for the mini form.
        media_ = media;
        setShown(Icon_NativeAd, true);
    }
    setShown(Icon_NativeGroup, true);
    adId = item.adId;
    ClientIdeSystem::Control("icon_reportAdShow", adId);
}

// adId is empty until a first ad has been shown, and then there is nothing to report.
void ADCanvasIconInfo::clickNativeBtn() {
    engine::logInfo("点击广告");
    if (!adId.empty()) ClientIdeSystem::Control("icon_reportAdClick", adId);
}

void ADCanvasIconInfo::onNativeDownload() {
    engine::logInfo("点击下载按钮");
    if (!adId.empty()) ClientIdeSystem::Control("icon_startDownload", adId);
}

// The closing that gets reported. The id is still there after infoNative(), which does not touch
// it.
void ADCanvasIconInfo::onNativeClose() {
    engine::logInfo("关闭广告");
    setShown(Icon_NativeGroup, false);
    infoNative();
    ClientIdeSystem::Control("icon_reportAdclose", adId);
}

// Hides and empties the icon as onNativeClose does, but sends no report.
void ADCanvasIconInfo::onCallNativeClose() {
    setShown(Icon_NativeGroup, false);
    infoNative();
}

// Acts as a tap on the ad only if the current message set closeBgBtn. It does not close the icon,
// and after a reset it does nothing but log.
void ADCanvasIconInfo::clickNativeCloseBg() {
    engine::logInfo("点击关闭");
    if (AdCloseIconBtn) clickNativeBtn();
}

void ADCanvasIconInfo::clickNativeTextGroup() {
    engine::logInfo("点击文字");
    if (AdTextGroupBtn) clickNativeBtn();
}
