#pragma once
// Shows the sprite at index `current` of its atlas's sprite list on the sprite of its object,
// when enabled and again after every language switch (the sprite of a text in the picture).

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"
#include "platform/ui/Localization.h"

class SetSprite : public engine::Component {
public:
    static void describe(engine::ComponentType<SetSprite>& type);  ///< `current`
    int current = 0;  ///< index into the atlas's sprite list; one outside it changes nothing

    void OnLocalize();
    /// OnLocalize, then the next index.
    void OnLocalize1();

    void onEnable() override;
    void onDisable() override;

private:
    ui::Localization::ListenerId listener_ = 0;
};
