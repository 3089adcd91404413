/*
 * Looks the viewer up at each click and passes it the id.
 */
#include "publisher/InfoLink.h"

#include "platform/engine/Engine.h"
#include "publisher/ShowInfo.h"

void InfoLink::OnclickLink(const std::string& id) {
    if (ShowInfo* viewer = engine().findComponent<ShowInfo>()) viewer->SetInfoAndSetActive(id, true);
}
