/*
 * Moves through the elements of a child grid in one of two ways: a carousel task that centres them
 * one after another, or a steady scroll that turns back at the ends. Enabling sets up the current
 * mode and collects the elements; disabling stops it. Presses on the elements hold either
 * movement. In carousel mode the pressing flag outlives the release, so that the next centring
 * event can tell which element the player left in view.
 */
#include "menus/Slideshow.h"

#include <algorithm>

#include "menus/AutoScroll.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Entity.h"
#include "platform/engine/Log.h"
#include "platform/ui/CenterOnChild.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Widget.h"

void Slideshow::describe(engine::ComponentType<Slideshow>& type) {
    type.field("animationMode", &Slideshow::animationMode_)
        .field("slideTime", &Slideshow::slideTime)
        .field("scrollSpeed", &Slideshow::scrollSpeed)
        .field("shownElementIndex", &Slideshow::shownElementIndex);
}

ui::CenterOnChild* Slideshow::findCenterer() const { return entity().getComponentInChildren<ui::CenterOnChild>(true); }
ui::Grid* Slideshow::findGrid() const { return entity().getComponentInChildren<ui::Grid>(true); }

void Slideshow::onEnable() {
    if (animationMode_ == AnimationMode::AutoScroll) {
        autoScrollSetUp();
    } else {
        carouselSetUp();
    }
}

void Slideshow::onDisable() {
    StopCarousel();
    if (animationMode_ == AnimationMode::Carousel) carouselTearDown();
}

void Slideshow::Refresh() {
    if (!isActiveAndEnabled()) return;
    // Tearing down and setting up again rereads the grid, so added or removed elements are taken
    // into account.
    onDisable();
    onEnable();
}

void Slideshow::SetAnimationMode(AnimationMode mode) {
    if (mode == animationMode_) return;
    animationMode_ = mode;
    if (!isActiveAndEnabled()) return;  // the next enable starts the mode
    if (mode == AnimationMode::AutoScroll) {
        // Carousel mode owns a task and a subscription that must go before scrolling starts;
        // auto-scroll has neither, so the other branch only sets up.
        carouselTearDown();
        autoScrollSetUp();
    } else {
        carouselSetUp();
    }
}

void Slideshow::takeElements() {
    gridElements.clear();
    ui::Grid* grid = findGrid();
    grid_ = grid;
    if (!grid) {
        engine::logWarning("Slideshow: no grid among the children of " + entity().name(), &entity());
        return;
    }
    // Laid out before the children are collected.
    grid->reposition();
    for (engine::Transform* element : grid->children()) {
        gridElements.emplace_back(element);
        hookElement(*element);
    }
}

void Slideshow::hookElement(engine::Transform& element) {
    ui::Widget* widget = element.entity().getComponent<ui::Widget>();
    if (!widget) return;
    widget->raycastTarget = true;
    // A refresh passes the same widgets again; without this check one press would run the handler
    // several times.
    const bool hooked = std::any_of(hooks_.begin(), hooks_.end(), [widget](const Hook& h) { return h.widget.get() == widget; });
    if (hooked) return;
    const engine::CallbackId id = widget->events().press.add([this](bool pressed) { pressed ? OnElementPress() : OnElementRelease(); });
    hooks_.push_back({widget, id});
}

void Slideshow::carouselSetUp() {
    ui::CenterOnChild* centerer = findCenterer();
    if (centerer) centerer->setEnabled(true);
    takeElements();
    // An already subscribed centerer is left alone, so OnCentered is not added twice.
    if (centerer && centerer_.get() != centerer) {
        centerer_ = centerer;
        centeredSubscription_ = centerer->onCentered.add([this](engine::Entity* element) { OnCentered(element); });
    } else if (!centerer) {
        engine::logWarning("Slideshow: no centre-on-child among the children of " + entity().name(), &entity());
    }
    PlayCarousel();
}

void Slideshow::carouselTearDown() {
    StopCarousel();
    if (ui::CenterOnChild* centerer = centerer_.get()) centerer->onCentered.remove(centeredSubscription_);
    centerer_ = nullptr;
    centeredSubscription_ = 0;
}

void Slideshow::autoScrollSetUp() {
    // Switched off so that centring and scrolling do not both move the view; carouselSetUp
    // switches it on again.
    if (ui::CenterOnChild* centerer = findCenterer()) centerer->setEnabled(false);
    scrollView_ = getComponent<ui::ScrollView>();
    takeElements();
    if (ui::ScrollView* view = scrollView_.get()) {
        direction_ = menus::prepareAutoScroll(*view);
    } else {
        engine::logWarning("Slideshow: no scroll view on " + entity().name() + " to scroll", &entity());
    }
}

void Slideshow::PlayCarousel() {
    // At most one slide task runs at a time, even if setup and a release both ask for it.
    if (isCarouselPlaying_) return;
    isCarouselPlaying_ = true;
    slideTask_ = startTask(slide());
}

void Slideshow::StopCarousel() {
    stopTask(slideTask_);
    // Cleared here because a stopped task never reaches the line that clears it at its end.
    isCarouselPlaying_ = false;
}

engine::FrameTask Slideshow::slide() {
    // This wait adds to the one in the loop: with slideTime 3 the first move comes after 6
    // seconds, later ones every 3.
    co_await engine::waitSeconds(slideTime);
    while (isActiveAndEnabled() && animationMode_ == AnimationMode::Carousel) {
        co_await engine::waitSeconds(slideTime);
        // A carousel without elements, or whose centerer has gone, waits for a refresh.
        const int count = static_cast<int>(gridElements.size());
        ui::CenterOnChild* centerer = centerer_.get();
        if (count == 0 || !centerer) continue;
        // With 4 elements, index 3 goes to 0; the added count keeps a negative index in range, so
        // -6 gives 3.
        shownElementIndex = ((shownElementIndex + 1) % count + count) % count;
        if (engine::Transform* element = gridElements[static_cast<std::size_t>(shownElementIndex)].get()) {
            centerer->centerOn(*element);
        }
    }
    isCarouselPlaying_ = false;
}

void Slideshow::OnElementPress() {
    isPressingElement_ = true;
    if (animationMode_ == AnimationMode::Carousel) StopCarousel();
}

void Slideshow::OnElementRelease() {
    if (animationMode_ == AnimationMode::AutoScroll) {
        isPressingElement_ = false;
    } else {
        PlayCarousel();  // the flag stays until the view has centred on the element let go of
    }
}

void Slideshow::OnCentered(engine::Entity* element) {
    // Centring started by the carousel itself arrives with the flag down and is ignored, as
    // slide() has already set the index.
    if (!isPressingElement_) return;
    isPressingElement_ = false;
    for (std::size_t i = 0; i < gridElements.size(); ++i) {
        const engine::Transform* t = gridElements[i].get();
        // The carousel continues from the element the player stopped at.
        if (t && element && &t->entity() == element) shownElementIndex = static_cast<int>(i);
    }
}

void Slideshow::onLateFrame() {
    if (animationMode_ != AnimationMode::AutoScroll || isPressingElement_) return;
    ui::ScrollView* view = scrollView_.get();
    if (!view) return;
    // Unscaled time keeps the scroll moving while the game's time scale is 0.
    const float dt = static_cast<float>(engine().time().unscaledDelta);
    const glm::vec2 step = scrollSpeed * glm::vec2(direction_) * static_cast<float>(signDirection_) * dt;
    // A true result flips the sign, so the next frame's step runs the opposite way.
    if (menus::autoScrollStep(*view, step)) signDirection_ = -signDirection_;
}

std::vector<engine::Transform*> Slideshow::GetElements() const {
    ui::Grid* grid = findGrid();
    if (!grid) return {};
    const auto& children = grid->transform().children();
    return {children.begin(), children.end()};
}

void Slideshow::RemoveElement(const std::string& name) {
    ui::Grid* grid = findGrid();
    if (!grid) return;
    for (engine::Transform* child : grid->transform().children()) {
        if (child->entity().name() != name) continue;
        // Destroyed at once so that Refresh no longer finds it. The return is needed because the
        // list being walked has changed; only the first match is removed.
        engine().destroyNow(&child->entity());
        Refresh();
        return;
    }
}

engine::Entity* Slideshow::CreateEmptyElement() {
    ui::Grid* grid = findGrid();
    if (!grid) return nullptr;
    engine::Entity* element = engine().createEntity("Element", &grid->transform());
    // The new child is already counted: after two existing elements it becomes "Element 3".
    element->setName("Element " + std::to_string(grid->transform().childCount()));
    element->addComponent<ui::DragScroll>();
    auto* widget = element->addComponent<ui::Widget>();
    widget->size = grid->cellSize;
    // Presses work at once, but the carousel visits the element only after a Refresh has put it in
    // gridElements.
    hookElement(element->transform());
    grid->reposition();
    return element;
}

void Slideshow::onDestroy() {
    // The press handlers capture this object, so they must be removed from widgets that outlive
    // it.
    for (const Hook& hook : hooks_) {
        if (ui::Widget* widget = hook.widget.get()) widget->events().press.remove(hook.id);
    }
    hooks_.clear();
    if (ui::CenterOnChild* centerer = centerer_.get()) centerer->onCentered.remove(centeredSubscription_);
}
