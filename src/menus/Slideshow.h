#pragma once
// A list of elements in a grid inside a scroll view, shown one of two ways:
//   Carousel    every `slideTime` seconds of game time the next element (after the last, the
//               first) is centred; the first slide comes two intervals after the carousel starts.
//               Pressing an element stops it; releasing starts it again, and once the view has
//               centred on the element the player dragged to, the sequence goes on from there.
//   AutoScroll  the content scrolls back and forth at `scrollSpeed` UI units per second of real
//               time, turning at the ends, and holds while an element is pressed.
// The grid and the centre-on-child component are found among the children, the scroll view on
// the own object. Elements take the pointer (their widgets become targets), and a press on one
// reaches OnElementPress / OnElementRelease.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/CallbackList.h"
#include "platform/engine/Component.h"
#include "platform/engine/EnumNames.h"
#include "platform/engine/FieldCodec.h"
#include "platform/engine/FrameTask.h"

namespace ui {
class CenterOnChild;
class Grid;
class ScrollView;
class Widget;
}  // namespace ui

class Slideshow : public engine::Component {
public:
    enum class AnimationMode : std::uint8_t { Carousel = 0, AutoScroll = 1 };

    static void describe(engine::ComponentType<Slideshow>& type);  ///< the scene values below

    float slideTime = 1.0f;    ///< seconds (game time) between carousel slides
    float scrollSpeed = 0.5f;  ///< auto-scroll speed, UI units per second of real time
    int shownElementIndex = 0; ///< index in gridElements of the element the carousel shows
    std::vector<engine::Ref<engine::Transform>> gridElements;  ///< the grid's children, taken when a mode starts

    AnimationMode GetAnimationMode() const { return animationMode_; }
    /// Switches mode: to AutoScroll stops the carousel and starts scrolling, to Carousel starts the
    /// carousel. The current mode changes nothing. While the component is off only the mode is kept.
    void SetAnimationMode(AnimationMode mode);
    /// Stops and starts the current mode again from a fresh list of elements.
    void Refresh();
    void PlayCarousel();
    void StopCarousel();
    void OnElementPress();
    void OnElementRelease();
    /// The grid's children now.
    std::vector<engine::Transform*> GetElements() const;
    /// Destroys the grid's first child of that name at once and refreshes; an unknown name changes nothing.
    void RemoveElement(const std::string& name);
    /// Adds an empty element at the end of the grid: "Element N", N the grid's child count with it.
    engine::Entity* CreateEmptyElement();

    bool isPressingElement() const { return isPressingElement_; }
    bool isCarouselPlaying() const { return isCarouselPlaying_; }
    int signDirection() const { return signDirection_; }
    glm::vec3 direction() const { return direction_; }

    void onEnable() override;
    void onDisable() override;
    void onLateFrame() override;
    void onDestroy() override;

private:
    void carouselSetUp();
    void carouselTearDown();
    void autoScrollSetUp();
    void takeElements();
    void hookElement(engine::Transform& element);
    void OnCentered(engine::Entity* element);
    engine::FrameTask slide();
    ui::CenterOnChild* findCenterer() const;
    ui::Grid* findGrid() const;

    AnimationMode animationMode_ = AnimationMode::Carousel;
    bool isPressingElement_ = false;
    bool isCarouselPlaying_ = false;
    engine::Ref<ui::CenterOnChild> centerer_;
    engine::CallbackId centeredSubscription_ = 0;
    engine::Ref<ui::Grid> grid_;
    engine::Ref<ui::ScrollView> scrollView_;
    glm::vec3 direction_{0.0f};
    int signDirection_ = 1;
    engine::TaskHandle slideTask_;
    struct Hook {
        engine::Ref<ui::Widget> widget;
        engine::CallbackId id = 0;
    };
    std::vector<Hook> hooks_;  ///< the press callbacks put on the elements
};

DRIVESIM_ENUM_NAMES(Slideshow::AnimationMode, Carousel, AutoScroll);
