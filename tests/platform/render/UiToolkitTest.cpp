// The UI toolkit's lists as the front end draws them: every active root's own list, by sort order.

#include <vector>

#include <gtest/gtest.h>

#include "platform/render/UiToolkit.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/UiRoot.h"
#include "support/EngineFixture.h"

namespace {

class UiToolkit : public EngineFixture {
protected:
    ui::UiRoot* root(const std::string& name, std::int32_t sortOrder) {
        auto* r = engine().createEntity(name)->addComponent<ui::UiRoot>();
        r->sortOrder = sortOrder;
        return r;
    }
};

}  // namespace

TEST_F(UiToolkit, TheRootsListsArriveLowestSortOrderFirstAndEqualOrdersAsEnabled) {
    ui::UiRoot* hud = root("Hud", 0);
    ui::UiRoot* popup = root("Popup", 10);
    ui::UiRoot* menu = root("Menu", 0);
    ui::UiRoot* hidden = root("Hidden", 5);
    hidden->setEnabled(false);
    frames(1);

    std::vector<const ui::DrawList*> lists;
    render::appendUiRoots(engine(), lists);
    // The roots' own lists, not copies: what the renderer reads is what the toolkit built.
    EXPECT_EQ(lists, (std::vector<const ui::DrawList*>{&hud->drawList(), &menu->drawList(), &popup->drawList()}));

    hud->setEnabled(false);
    hud->setEnabled(true);  // enabled again: now after the menu among the roots of order 0
    hidden->setEnabled(true);
    lists.assign(1, nullptr);  // appended to what is there
    render::appendUiRoots(engine(), lists);
    EXPECT_EQ(lists, (std::vector<const ui::DrawList*>{nullptr, &menu->drawList(), &hud->drawList(), &hidden->drawList(),
                                                        &popup->drawList()}));
}
