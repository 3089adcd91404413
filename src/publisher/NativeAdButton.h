#pragma once
// A control of a native-ad card: which of the card's operations a click calls, chosen in the
// scene, on the full card (`canvas`) or the icon ad (`iconCanvas`).

#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/engine/EnumNames.h"
#include "platform/engine/FieldCodec.h"
#include "platform/ui/PointerHandlers.h"

class ADCanvasInfo;
class ADCanvasIconInfo;

class NativeAdButton : public engine::Component, public ui::ClickHandler {
public:
    static void describe(engine::ComponentType<NativeAdButton>& type);
    enum class Action : std::uint8_t { Click, Download, Close, CloseBackground, TextGroup, Video };
    Action action = Action::Click;
    engine::Ref<ADCanvasInfo> canvas;
    engine::Ref<ADCanvasIconInfo> iconCanvas;

    void onClick() override;
};

DRIVESIM_ENUM_NAMES(NativeAdButton::Action, Click, Download, Close, CloseBackground, TextGroup, Video);
