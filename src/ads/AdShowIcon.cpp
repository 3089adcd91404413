/*
 * Sets the icon's visibility once, at creation, from the first receiver found; later flag changes
 * need ChengeShow.
 */
#include "ads/AdShowIcon.h"

#include "platform/engine/Engine.h"
#include "publisher/ClientIdeMessage.h"

void AdShowIcon::ChengeShow(bool show) { entity().setActive(show); }

void AdShowIcon::onCreate() {
    const auto receivers = engine().findComponents<ClientIdeMessage>();
    ChengeShow(!receivers.empty() && receivers.front()->showAdIcon);
}
