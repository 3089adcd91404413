#pragma once
// A button's reference to the document viewer; the button's InfoLink does the work.

#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldCodec.h"
#include "publisher/ShowInfo.h"

class ShowInfoBtn : public engine::Component {
public:
    static void describe(engine::ComponentType<ShowInfoBtn>& type) { type.field("_showInfo", &ShowInfoBtn::_showInfo); }
    engine::Ref<ShowInfo> _showInfo;
};
