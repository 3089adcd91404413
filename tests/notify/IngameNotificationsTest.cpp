// The pop-up queue with the shipped templates: requests shown one at a time in order, texts and
// callbacks put on the pop-ups, the queue surviving scene loads, and bad requests dropped without
// leaving anything on screen or stuck in the queue.

#include <stdexcept>
#include <string>
#include <vector>

#include "NotificationsFixture.h"

namespace {

class IngameNotificationsTest : public NotificationsFixture {};

TEST_F(IngameNotificationsTest, DebugBackdrop) {
    addManagers();
    manager->RequestYesNoIngameNotification("T", "M", std::nullopt, std::nullopt, nullptr, nullptr);
    frames(1);
    engine::Entity* shown = queue->currentNotificationInstance.get();
    ASSERT_NE(shown, nullptr);
    for (auto* s : shown->getComponentsInChildren<ui::Sprite>()) {
        std::fprintf(stderr, "%s shown=%d rect=%f %f %f %f color=%f %f %f %f atlas=%s\n", s->entity().name().c_str(), s->isShown(),
                     s->screenRect().x, s->screenRect().y, s->screenRect().width, s->screenRect().height, s->color.r, s->color.g,
                     s->color.b, s->color.a, s->atlas().c_str());
    }
    for (const auto& item : ui::UiRoot::activeRoots(engine()).front()->drawList().quads()) {
        std::fprintf(stderr, "quad widget %d color a=%f tex=%.*s\n", item.widget, item.color.a, int(item.texture.size()), item.texture.data());
    }
}

}  // namespace
