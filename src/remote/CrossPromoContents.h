#pragma once
// The promotion pop-up's contents: the remote description in both labels, the image chosen by
// the remote index, and the remote link opened on a click (through the application's URL
// service, so a link with a scheme outside its allow-list opens nothing).

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace ui {
class Label;
class Sprite;
}

class CrossPromoContents : public engine::Component {
public:
    std::vector<std::string> Images;  ///< sprite names, indexed by the remote image id
    engine::Ref<ui::Label> PopupHeaderLabel;
    engine::Ref<ui::Label> PromoLabel;
    engine::Ref<ui::Sprite> PromoImage;

    void onEnable() override;
    void ClickButton();

    static void describe(engine::ComponentType<CrossPromoContents>& type);
};
