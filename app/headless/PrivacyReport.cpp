/*
 * Adds three sections to the headless report and gives a development start its way past the
 * consent screen. Each section is a lambda that holds the engine by reference and looks its
 * component up again whenever it runs, so the engine has to outlive the report. Something absent
 * or hidden comes out as null, an empty list or a false flag, not as an error. The helpers for
 * widgets and sprites accept null pointers, so the sections pass references on unchecked.
 */
#include "headless/PrivacyReport.h"

#include "platform/engine/EnumNames.h"
#include "platform/engine/Log.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Sprite.h"
#include "publisher/ADCanvasIconInfo.h"
#include "publisher/ADCanvasInfo.h"
#include "publisher/JPrivacyPolicy.h"
#include "publisher/ShowInfo.h"

using Json = nlohmann::json;

namespace {

Json rectJson(const ui::Rect& r) { return {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}}; }

// A rectangle comes out only for an entity that is active in the hierarchy and carries a Widget;
// the other cases give null.
Json widgetRect(const engine::Entity* entity) {
    if (!entity || !entity->activeInHierarchy()) return nullptr;
    const auto* widget = entity->getComponent<ui::Widget>();
    return widget ? rectJson(widget->screenRect()) : Json(nullptr);
}

// A missing sprite gives null, while a sprite whose image has not arrived gives an entry with
// "loaded" false and no "size", so a reader can tell the two apart.
Json imageJson(const ui::Sprite* sprite) {
    if (!sprite) return nullptr;
    const auto& image = sprite->image();
    Json j = {{"entity", sprite->entity().name()}, {"loaded", image != nullptr}};
    if (image) j["size"] = {image->width, image->height};
    return j;
}

// Asks for the entity's own flag and not its parents'; an empty reference counts as inactive.
bool activeSelf(const engine::Ref<engine::Entity>& ref) {
    const engine::Entity* e = ref.get();
    return e && e->activeSelf();
}

}  // namespace

void addPrivacyReport(Report& report, engine::Engine& engine) {
    report.addSection("privacy", [&engine]() -> Json {
        const JPrivacyPolicy* screen = engine.findComponent<JPrivacyPolicy>();
        Json page = nullptr;
        Json scroll = nullptr;
        // Both values stay null unless the screen exists and its view is switched on.
        if (screen && activeSelf(screen->view)) {
            page = engine::enumName(screen->CurrentShowContent);
            if (const ui::ScrollView* view = screen->contentScroll.get(); view && view->content.get()) scroll = view->content->position.y;
        }
        const ShowInfo* viewer = engine.findComponent<ShowInfo>();
        Json viewerTitle = nullptr;
        // Null means no open viewer, an empty text an open viewer without a title label.
        if (viewer && viewer->shown()) viewerTitle = viewer->title.get() ? Json(viewer->title->key()) : Json("");
        return {{"consentStored", JPrivacyPolicy::ConsentStored(engine)},
                {"screenShown", screen != nullptr},
                {"page", page},
                {"scroll", scroll},
                {"viewer", viewerTitle}};
    });
    report.addSection("nativeAd", [&engine]() -> Json {
        const ADCanvasInfo* c = engine.findComponent<ADCanvasInfo>();
        if (!c) return {{"present", false}};
        Json images = Json::array();
        // While the canvas is hidden the list stays empty, whatever sprites it still refers to.
        if (c->shown()) {
            switch (c->mediaShown()) {
                case NativeAdMedia::Image: images.push_back(imageJson(c->AdImage.get())); break;
                case NativeAdMedia::Video: images.push_back(imageJson(c->Advideo.get())); break;
                case NativeAdMedia::Small: images.push_back(imageJson(c->AdSmallImage.get())); break;
                case NativeAdMedia::Three:
                    // The group's own sprite comes first when the group exists, then one entry per
                    // slot. An empty slot is listed as null, so the later ones keep their places.
                    if (const engine::Entity* g = c->AdThreeGroup.get()) images.push_back(imageJson(g->getComponent<ui::Sprite>()));
                    for (const auto& s : c->AdThreeImages) images.push_back(imageJson(s.get()));
                    break;
                case NativeAdMedia::None: break;
            }
        }
        const ui::Sprite* close = c->AdCloseBtn.get();
        return {{"present", true},
                {"shown", c->shown()},
                {"adId", c->adId},
                {"media", c->shown() ? Json(engine::enumName(c->mediaShown())) : Json(nullptr)},
                {"title", c->AdTitle.get() ? c->AdTitle->text() : ""},
                {"card", widgetRect(c->NativeAd.get())},
                {"closeArea", close ? Json{{"size", {close->size.x, close->size.y}},
                                           {"position", {close->position.x, close->position.y}},
                                           {"alpha", close->color.a}}
                                    : Json(nullptr)},
                {"images", images}};
    });
    report.addSection("iconAd", [&engine]() -> Json {
        const ADCanvasIconInfo* c = engine.findComponent<ADCanvasIconInfo>();
        if (!c) return {{"present", false}};
        const bool mini = c->miniShown();
        const engine::Entity* element = mini ? c->Icon_miniAD.get() : c->Icon_NativeAd.get();
        Json elementJson = nullptr;
        // The element needs a Widget to be described. Its "rect" can still be null, because
        // widgetRect also wants the entity active in the hierarchy.
        if (c->shown() && element) {
            if (const auto* w = element->getComponent<ui::Widget>()) {
                elementJson = {{"rect", widgetRect(element)},
                               {"anchor", {w->anchorMin.x, w->anchorMin.y}},
                               {"position", {w->position.x, w->position.y}},
                               {"size", {w->size.x, w->size.y}}};
            }
        }
        Json images = Json::array();
        if (c->shown()) {
            if (mini) {
                images.push_back(imageJson(c->Icon_miniAdImage.get()));
            } else {
                switch (c->mediaShown()) {
                    case NativeAdMedia::Image: images.push_back(imageJson(c->Icon_AdImage.get())); break;
                    case NativeAdMedia::Video: images.push_back(imageJson(c->Icon_Advideo.get())); break;
                    case NativeAdMedia::Small: images.push_back(imageJson(c->Icon_AdSmallImage.get())); break;
                    case NativeAdMedia::Three:
                        // Only the first of the images is listed here; the check keeps front() off
                        // an empty list.
                        if (!c->Icon_AdThreeImages.empty()) images.push_back(imageJson(c->Icon_AdThreeImages.front().get()));
                        break;
                    case NativeAdMedia::None: break;
                }
            }
        }
        // "media" is null for the mini form too, which shows its own image and takes no part in
        // the switch above.
        return {{"present", true},
                {"shown", c->shown()},
                {"mini", mini},
                {"adId", c->adId},
                {"media", c->shown() && !mini ? Json(engine::enumName(c->mediaShown())) : Json(nullptr)},
                {"element", elementJson},
                {"images", images}};
    });
}

void passConsentScreenForDevelopmentStart(engine::Engine& engine) {
    // With no consent screen in the scenes this does nothing, so a caller need not check first.
    if (JPrivacyPolicy* screen = engine.findComponent<JPrivacyPolicy>()) {
        engine::logInfo("The consent screen is put away for the development start (no consent stored)");
        screen->openGame();
    }
}
