#pragma once
// A menu link to one privacy document: a click opens the document viewer (ShowInfo) at it.

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldCodec.h"
#include "platform/ui/PointerHandlers.h"

class InfoLink : public engine::Component, public ui::ClickHandler {
public:
    static void describe(engine::ComponentType<InfoLink>& type) { type.field("linkId", &InfoLink::linkId); }
    /// One of ShowInfo's ids ("个人信息收集", "第三方共享个人信息清单", "权限清单").
    std::string linkId;

    /// Opens the loaded viewer at `id`; without a viewer, nothing.
    void OnclickLink(const std::string& id);
    void onClick() override { OnclickLink(linkId); }
};
