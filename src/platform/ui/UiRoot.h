#pragma once
// The UI root: the top of a widget tree, covering the whole screen and scaling the reference
// resolution to it. It lays the tree out, hit-tests it for the event system, and builds its draw
// list at the end of every frame (docs/ui.md has the frame).
//
// Scale modes (screen pixels per UI unit):
//   MatchHeight  screen height / reference height (the default: on any landscape screen the HUD
//                keeps its height and the layout widens or narrows with the aspect ratio)
//   MatchWidth   screen width / reference width
//   Fit          the smaller of the two: the whole reference area is always visible
//   MatchShortSide  the screen's shorter side / the reference's shorter side: a phone held
//                either way shows the same UI units across its short side, so controls keep
//                their physical size when the screen turns; the long side gets the extra room
//   ConstantPixels  1: a UI unit is a pixel

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/CallbackList.h"
#include "platform/engine/Entity.h"
#include "platform/engine/FieldCodec.h"
#include "platform/engine/Result.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/UiCamera.h"
#include "platform/ui/Widget.h"

namespace ui {

enum class ScaleMode : std::uint8_t { MatchHeight, MatchWidth, Fit, ConstantPixels, MatchShortSide };

class UiRoot : public Widget {
public:
    static void describe(engine::ComponentType<UiRoot>& type);  ///< the fields scene files may set
    glm::vec2 referenceResolution{1280.0f, 720.0f};  ///< UI units that fill the screen (see ScaleMode)
    ScaleMode scaleMode = ScaleMode::MatchHeight;
    std::int32_t sortOrder = 0;  ///< roots with a higher order draw later and are hit first
    /// A screen that stands over the game on its own (the consent screen, the native-ad cards),
    /// often kept across loads: other screens never take it as their root (hostRoot).
    bool overlay = false;

    /// The engine's enabled roots in the order they were enabled (the pop-up queue takes the
    /// first). The view lasts until a root is enabled or disabled.
    static std::span<UiRoot* const> activeRoots(const engine::Engine& engine);
    /// The first enabled root that is not an overlay: where the pop-up queue puts its pop-ups and
    /// whose camera is UiCamera::main. Null when there is none.
    static UiRoot* hostRoot(const engine::Engine& engine);

    /// Instantiates a template as a child of the root (its local placement kept); the new tree
    /// is laid out with the rest at the next pass.
    engine::Result<engine::Entity*> addChild(const engine::TemplateRef& templ);
    /// Creates an empty child entity carrying a widget that stretches over the root.
    engine::Entity* addChild(std::string name);

    const UiCamera& camera() const { return camera_; }
    /// The screen is taller than wide at the last layout: widgets with a PortraitPlacement use it.
    bool portrait() const { return portrait_; }
    /// The screen's safe area (Application::safeAreaInsets) in the root's UI space, at the last
    /// layout.
    Rect safeRect() const { return safeRect_; }

    /// Lays the tree out now (the event system does it before hit testing).
    void updateLayout();
    /// Lays out every enabled root of the engine now.
    static void layoutActive(engine::Engine& engine);
    /// Lays out and builds the draw list now (the end-of-frame pass does it every frame).
    void rebuild();
    /// The draw list built at the end of the last frame (or by the last rebuild).
    const DrawList& drawList() const { return drawList_; }
    /// Widgets drawn in the last layout.
    std::size_t shownWidgetCount() const { return nodes_.size(); }
    /// The topmost widget that takes input at a screen point, from the last layout; null when
    /// none does.
    Widget* hitTest(glm::vec2 screen) const;
    /// Screen rectangles of the widgets that take input (buttons, toggles, the wheel) shown in the
    /// last layout, appended to `out`: what a front end's own drawing keeps clear of.
    void appendTargetRects(std::vector<Rect>& out) const;
    /// Increases with every layout of any root; a widget laid out in the latest one is shown.
    std::uint64_t layoutStamp() const { return layoutStamp_; }

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;

private:
    friend class Widget;
    struct Frame {
        Affine2 toRoot;
        Rect rect;  ///< the parent widget's local rectangle
        engine::Color tint = engine::Color::white();
        Rect clip;
        bool clipped = false;
    };
    struct Node {
        Widget* widget = nullptr;
        Rect clip;
        bool clipped = false;
        engine::Color tint;
    };
    struct Child {
        std::int32_t depth;
        std::uint32_t index;
        engine::Transform* transform;
        Widget* widget;
    };
    void visitChildren(engine::Transform& parent, const Frame& frame);
    Frame layoutWidget(Widget& widget, const Frame& parent);

    UiCamera camera_;
    bool portrait_ = false;
    Rect safeRect_;
    DrawList drawList_;
    std::vector<Node> nodes_;     ///< drawn widgets of the last layout, in draw order; used only within a pass
    std::vector<Child> scratch_;  ///< children being visited, a stack of sibling lists
    std::uint64_t layoutStamp_ = 0;
    engine::CallbackId endOfFrameHook_ = 0;
};

}  // namespace ui

DRIVESIM_ENUM_NAMES(ui::ScaleMode, MatchHeight, MatchWidth, Fit, ConstantPixels, MatchShortSide);
