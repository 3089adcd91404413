#pragma once
// Puts a fixed text on the label of its object when enabled and again after every language
// switch (a label that shows a key would otherwise be re-labelled by the switch).

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"
#include "platform/ui/Localization.h"

class SetLabelText : public engine::Component {
public:
    static void describe(engine::ComponentType<SetLabelText>& type);  ///< `content`
    std::string content;

    void OnLocalize();

    void onEnable() override;
    void onDisable() override;

private:
    ui::Localization::ListenerId listener_ = 0;
};
