/*
 * Fills the full native ad card from a message, shows it, and reports shows, clicks, downloads and
 * closes through ClientIdeSystem. A new message resets the card first, which also outdates running
 * image downloads by advancing the generation counter, and only a message that can be shown in
 * full reaches the final steps that show and report it. Apart from that, the component refits its
 * canvas when the screen size changes and holds a back-key handler from start to destruction. The
 * ad id survives a reset so that a close can still name its ad.
 */
#include "publisher/ADCanvasInfo.h"

#include "notify/AndroidBackButton.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/Label.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UiRoot.h"
#include "publisher/CanvasFit.h"
#include "publisher/ClientIdeSystem.h"
#include "publisher/NativeAdImage.h"

namespace {
// An empty reference is skipped, here and in the helpers below, so an element absent from the
// scene does no harm.
void setShown(const engine::Ref<engine::Entity>& object, bool shown) {
    if (engine::Entity* e = object.get()) e->setActive(shown);
}
void clearText(const engine::Ref<ui::Label>& label) {
    if (ui::Label* l = label.get()) l->setText("");
}
void setText(const engine::Ref<ui::Label>& label, const std::string& text) {
    if (ui::Label* l = label.get()) l->setText(text);
}
void clearImage(const engine::Ref<ui::Sprite>& sprite) {
    if (ui::Sprite* s = sprite.get()) s->setImage(nullptr);
}
}  // namespace

// Only the scene elements are registered; tap flags, ad id and fitted size are running state.
void ADCanvasInfo::describe(engine::ComponentType<ADCanvasInfo>& type) {
    type.field("NativeAd", &ADCanvasInfo::NativeAd)
        .field("AdImageGroup", &ADCanvasInfo::AdImageGroup)
        .field("AdImage", &ADCanvasInfo::AdImage)
        .field("AdTextGroup", &ADCanvasInfo::AdTextGroup)
        .field("AdSmallGroup", &ADCanvasInfo::AdSmallGroup)
        .field("AdSmallImage", &ADCanvasInfo::AdSmallImage)
        .field("AdThreeGroup", &ADCanvasInfo::AdThreeGroup)
        .field("AdThreeImages", &ADCanvasInfo::AdThreeImages)
        .field("AdVideoGroup", &ADCanvasInfo::AdVideoGroup)
        .field("Advideo", &ADCanvasInfo::Advideo)
        .field("AdCloseBtn", &ADCanvasInfo::AdCloseBtn)
        .field("AdCloseIcon", &ADCanvasInfo::AdCloseIcon)
        .field("AdBtn", &ADCanvasInfo::AdBtn)
        .field("AdBtnText", &ADCanvasInfo::AdBtnText)
        .field("AdSourceText", &ADCanvasInfo::AdSourceText)
        .field("AdTitle", &ADCanvasInfo::AdTitle);
}

// The card stands over whatever screen asked for it (a menu, the pause panel) and takes its taps:
// the back key closes it as its close icon does, before the screen behind gets the key.
void ADCanvasInfo::onStart() {
    // Fits the canvas at once instead of waiting for the first frame callback.
    onFrame();
    // Captures a Ref, not `this`, so the handler can find out that the component is gone.
    // Returning false passes the key on; true uses it up.
    backKeyHandler_ = AndroidBackButton::AddFrontHandler([self = engine::Ref<ADCanvasInfo>(this)] {
        ADCanvasInfo* canvas = self.get();
        // shown() reads only the card's own flag, so the hierarchy check is needed as well: a card
        // under a hidden parent must not swallow the key.
        if (!canvas || !canvas->shown() || !canvas->entity().activeInHierarchy()) return false;
        canvas->onNativeClose();
        return true;
    });
}

void ADCanvasInfo::onDestroy() {
    // 0 stands for "no handler", as when onStart() never ran. Setting it back to 0 below makes a
    // second call harmless.
    if (backKeyHandler_ != 0) AndroidBackButton::RemoveFrontHandler(backKeyHandler_);
    backKeyHandler_ = 0;
}

// The canvas fits the screen's shape (landscape: the height of 1024 × 576; portrait: the width of
// 576 × 1024), again whenever the screen turns.
void ADCanvasInfo::onFrame() {
    const auto& app = engine().application();
    // Runs every frame, so it leaves early unless the width or height differs from the last fit. A
    // turn from 1920 × 1080 to 1080 × 1920 changes both and refits.
    if (app.screenWidth() == fittedWidth_ && app.screenHeight() == fittedHeight_) return;
    fittedWidth_ = app.screenWidth();
    fittedHeight_ = app.screenHeight();
    if (auto* root = entity().getComponentInParent<ui::UiRoot>()) FitCanvasToScreen(*root, fittedWidth_, fittedHeight_, 1024.0f, 576.0f);
}

bool ADCanvasInfo::shown() const {
    const engine::Entity* card = NativeAd.get();
    return card && card->activeSelf();
}

// Empties the card but does not hide it: the closing methods switch NativeAd off themselves. adId
// stays too, since onNativeClose() reports it after this call.
void ADCanvasInfo::infoNative() {
    // A download started before this holds the old number and can be recognised as outdated.
    ++generation_;
    media_ = NativeAdMedia::None;
    setShown(AdImageGroup, false);
    setShown(AdSmallGroup, false);
    setShown(AdThreeGroup, false);
    setShown(AdVideoGroup, false);
    AdTextGroupBtn = false;
    AdCloseIconBtn = false;
    clearText(AdSourceText);
    clearText(AdBtnText);
    clearText(AdTitle);
    clearImage(Advideo);
    clearImage(AdImage);
    clearImage(AdSmallImage);
    // The three-image group can carry a sprite of its own, which is not in AdThreeImages and has
    // to be cleared separately.
    if (engine::Entity* group = AdThreeGroup.get()) {
        if (auto* own = group->getComponent<ui::Sprite>()) own->setImage(nullptr);
    }
    for (const auto& image : AdThreeImages) clearImage(image);
}

// Passes the current generation by value and the counter by address, so the task can compare its
// starting number with the live one once the image has arrived.
void ADCanvasInfo::download(const std::string& url, const engine::Ref<ui::Sprite>& target) {
    startTask(DownloadNativeAdImage(*this, url, target, false, generation_, &generation_));
}

// Resets, checks the message, fills in texts and tap flags, picks the media group, and only then
// shows the card and reports it. Each early return comes before adId is replaced, so adId names
// the last ad that was really shown.
void ADCanvasInfo::showNativeAD(const VluNaviteAdData& data) {
    infoNative();
    engine::logInfo(data.ToJson() + "=================>>>>>>>>>>>");
    // The reset has already run, so a message with another code still empties the previous ad's
    // content.
    if (data.code != 200) return;
    if (data.adList.empty()) {
        // A message that says an ad is present but lists none: nothing to show.
        engine::logWarning("The native ad message has code 200 but no ad in adList; the card stays hidden");
        return;
    }
    const VluNaviteAdItem& item = data.adList.front();
    setText(AdSourceText, item.source);
    setText(AdBtnText, item.clickBtnTxt);
    setText(AdTitle, item.title);
    engine::logInfo(ToJson(data.config) + "============>希纳是");

    if (ui::Sprite* close = AdCloseBtn.get()) PlaceNativeAdCloseArea(*close, data.config);
    AdTextGroupBtn = data.config.isTextBtn;
    AdCloseIconBtn = data.config.closeBgBtn;

    // The media by creative type, from the first image address. A type that needs an image and
    // has no address shows nothing at all (no card, no report); the small-image card and the
    // text-only types show without one.
    const std::string first = item.imgUrlList.empty() ? std::string() : item.imgUrlList.front();
    const NativeAdMedia media = NativeAdMediaFor(item.creativeType);
    const bool needsAddress = media == NativeAdMedia::Image || media == NativeAdMedia::Video || media == NativeAdMedia::Three;
    if (needsAddress && first.empty()) return;
    switch (media) {
        case NativeAdMedia::Image:
            download(first, AdImage);
            setShown(AdImageGroup, true);
            break;
        case NativeAdMedia::Video:
            download(first, Advideo);
            setShown(AdVideoGroup, true);
            break;
        case NativeAdMedia::Small:
            if (!first.empty()) download(first, AdSmallImage);
            setShown(AdSmallGroup, true);
            break;
        case NativeAdMedia::Three:
            // The first address is used twice, for the group's own sprite and for slot 0: three
            // addresses and three slots start four downloads.
            if (engine::Entity* group = AdThreeGroup.get()) download(first, engine::Ref<ui::Sprite>(group->getComponent<ui::Sprite>()));
            // Stops at the shorter list: two addresses for three slots leave the third as the
            // reset cleared it. An empty address skips its slot without shifting the later ones.
            for (std::size_t i = 0; i < item.imgUrlList.size() && i < AdThreeImages.size(); ++i) {
                if (!item.imgUrlList[i].empty()) download(item.imgUrlList[i], AdThreeImages[i]);
            }
            setShown(AdThreeGroup, true);
            break;
        case NativeAdMedia::None:
            break;
    }
    // Set together with the card, so media_ stays None when the message was given up above.
    media_ = media;
    setShown(NativeAd, true);
    adId = item.adId;
    ClientIdeSystem::Control("reportAdShow", adId);
}

// Until a first ad has been shown adId is empty, and the tap is only logged.
void ADCanvasInfo::clickNativeBtn() {
    engine::logInfo("点击广告");
    if (!adId.empty()) ClientIdeSystem::Control("reportAdClick", adId);
}

void ADCanvasInfo::onNativeDownload() {
    engine::logInfo("点击下载按钮");
    if (!adId.empty()) ClientIdeSystem::Control("startDownload", adId);
}

// Used by the back key as well, so both ways of closing send the same report.
void ADCanvasInfo::onNativeClose() {
    engine::logInfo("关闭广告");
    setShown(NativeAd, false);
    infoNative();
    ClientIdeSystem::Control("reportAdclose", adId);
}

// Closes without a report, unlike onNativeClose().
void ADCanvasInfo::onCallNativeClose() {
    setShown(NativeAd, false);
    infoNative();
}

// Passes the tap on as an ad click only if the message set closeBgBtn; it never closes the card.
// The reset clears the flag, so an emptied card ignores the tap.
void ADCanvasInfo::clickNativeCloseBg() {
    engine::logInfo("点击关闭");
    if (AdCloseIconBtn) clickNativeBtn();
}

// Works the same way for the text area, with isTextBtn as the switch.
void ADCanvasInfo::clickNativeTextGroup() {
    engine::logInfo("点击文字");
    if (AdTextGroupBtn) clickNativeBtn();
}

// There is no playback to control: a video ad shows a still image, downloaded into the Advideo
// sprite.
void ADCanvasInfo::Func() {}
