#pragma once
// Shows or hides its own object, an ad icon on a screen, by the channel configuration: when
// created it is shown exactly when the channel receiver's `showAdIcon` is set (hidden when there
// is no receiver). ChengeShow sets it from code.

#include "platform/engine/Component.h"

class AdShowIcon : public engine::Component {
public:
    void ChengeShow(bool show);
    void onCreate() override;
};
