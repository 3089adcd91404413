#pragma once
// The privacy-document viewer the menus' links open (InfoLink): a panel with a title and a
// scrolling text, kept across scene loads. The documents and titles are localisation keys.

#include <string>

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"

namespace ui {
class Label;
class ScrollView;
}  // namespace ui

class ShowInfo : public engine::Component {
public:
    static void describe(engine::ComponentType<ShowInfo>& type);  ///< the scene values below

    /// The link ids; each is also the localisation key of the viewer's title.
    static inline const std::string kPersonalInfo = "个人信息收集";
    static inline const std::string kThirdParty = "第三方共享个人信息清单";
    static inline const std::string kPermissions = "权限清单";

    engine::Ref<engine::Entity> panel;  ///< the viewer panel
    engine::Ref<ui::ScrollView> _Scroll;
    engine::Ref<ui::Label> title;
    ui::Label* textLabel() const;       ///< `_text`: the label found inside `_Scroll`
    std::string 个人信息清单;            ///< key of the personal-information list
    std::string 第三方信息清单;          ///< key of the list of information shared with outside parties
    std::string 权限清单;                ///< key of the permission list
    /// The tint of the viewer's document tabs (the InfoLinks inside `panel`), and of the tab of
    /// the document shown.
    engine::Color tabColor{1.0f, 1.0f, 1.0f, 0.94f};
    engine::Color selectedTabColor{0.95f, 0.55f, 0.1f, 1.0f};

    void onCreate() override;
    void onLateFrame() override;
    void onDestroy() override;

    /// By id, the document and its title; an id that names no document keeps both. Then the
    /// text scrolls to its top and the panel shows exactly when `isActive`.
    void SetInfoAndSetActive(const std::string& id, bool isActive);
    bool shown() const;

private:
    engine::Ref<ui::Label> _text;
    void markTabs(const std::string& id);
    std::string measuredText_;  ///< the document text last measured for its height
    int backKeyHandler_ = 0;    ///< its AndroidBackButton front handler
};
