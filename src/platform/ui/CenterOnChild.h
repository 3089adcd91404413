#pragma once
// Centres a scroll view on one of its content's children: put it on the content entity (the one
// whose children are the items, usually a grid), inside a scroll view. When a drag of the view
// ends, the child nearest the viewport's centre springs to the centre; `centerOn` does the same
// for a chosen child. The centring callback runs with the chosen child as the spring starts.

#include "platform/engine/Component.h"
#include "platform/engine/Entity.h"
#include "platform/ui/Callbacks.h"

namespace ui {

class ScrollView;

class CenterOnChild final : public engine::Component {
public:
    static void describe(engine::ComponentType<CenterOnChild>& type);  ///< the fields scene files may set
    float springStrength = 8.0f;  ///< 1/s
    /// Runs with the child being centred.
    Callbacks<engine::Entity*> onCentered;

    /// Centres the child nearest the viewport's centre; nothing when there is no child.
    void recenter();
    /// Centres one child of the content.
    void centerOn(engine::Transform& child);
    /// The child centred last, or null.
    engine::Entity* centeredObject() const { return centered_.get(); }
    /// The scroll view among the ancestors, or null.
    ScrollView* scrollView() const;

    void onEnable() override;
    void onDisable() override;

private:
    engine::Ref<engine::Entity> centered_;
    engine::Ref<ScrollView> subscribed_;
    std::uint32_t subscription_ = 0;
};

}  // namespace ui
