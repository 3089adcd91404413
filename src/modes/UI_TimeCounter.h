#pragma once
// Holds the label of a counter text. It keeps no time of its own: whoever has a text to show
// hands it over.

#include <string_view>

#include "platform/engine/Component.h"

namespace ui {
class Label;
}

class UI_TimeCounter : public engine::Component {
public:
    static void describe(engine::ComponentType<UI_TimeCounter>& type);  ///< `counterLabel`
    engine::Ref<ui::Label> counterLabel;

    /// Writes `text` into `counterLabel` when the label is set (and not destroyed).
    void SetCounterLabelText(std::string_view text);
};
