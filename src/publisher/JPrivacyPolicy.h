#pragma once
// The privacy-consent screen in front of the game: a short notice with links to the three
// privacy documents, the channel's own policy page, Agree (stores the consent and lets the game
// on) and Quit (the channel's quit dialog). Its controls call the operations below
// (PrivacyButton). docs/privacy.md has the screen and when it shows.
//
// The documents are localisation keys (content/localisation/*.json), so each shows in the
// player's language and changes with it.

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/EnumNames.h"
#include "platform/engine/FieldCodec.h"

namespace ui {
class Label;
class ScrollView;
}  // namespace ui

class JPrivacyPolicy : public engine::Component {
public:
    static void describe(engine::ComponentType<JPrivacyPolicy>& type);  ///< the scene values below

    enum class ShowContent {
        第三方 = 0,        ///< sharing with outside parties
        个人信息搜集 = 1,  ///< personal-information collection
        权限清单 = 2,      ///< permission list
    };

    /// Stored in the engine's plain preferences (not the protected store), as the channel expects.
    static inline const std::string kConsentKey = "Agree to the privacy policy";
    static inline const std::string kConsentValue = "Agreed";

    std::string 第三方Txt;       ///< key of the list of data shared with outside parties
    std::string 个人信息搜集Txt;  ///< key of the personal-information collection rules
    std::string 权限清单Txt;      ///< key of the permission list
    ShowContent CurrentShowContent = ShowContent::第三方;
    engine::Ref<engine::Entity> view;  ///< the detail view that shows a document
    engine::Ref<ui::Label> content;    ///< where the document is shown
    /// The detail view's scroll view, put back at the top when another document is shown.
    engine::Ref<ui::ScrollView> contentScroll;
    /// Show the screen at every start; when false (the game's choice) a start with the consent
    /// stored lets the game on at once.
    bool askEveryStart = false;

    void onStart() override;
    void onFrame() override;
    void onLateFrame() override;
    void onDestroy() override;

    /// The back key while the screen is up: closes the open document, or does nothing; true
    /// when the screen took the press (it is up).
    bool OnBackKey();

    /// Puts the document into `content` and activates the screen.
    void ShowInfo(ShowContent which);
    /// The channel's privacy-policy page.
    void showPP();
    /// Stores the consent, then openGame.
    void onEnter();
    /// Hides the screen.
    void openGame();
    /// The channel's quit dialog.
    void onExit();

    /// The key of a document.
    const std::string& documentKey(ShowContent which) const;
    /// The consent is in the engine's plain preferences.
    static bool ConsentStored(engine::Engine& engine);

private:
    int fittedWidth_ = 0, fittedHeight_ = 0;
    int backKeyHandler_ = 0;  ///< its AndroidBackButton front handler, 0 before the start
    std::string measuredText_;  ///< the document text last measured for its height
};

DRIVESIM_ENUM_NAMES(JPrivacyPolicy::ShowContent, 第三方, 个人信息搜集, 权限清单);
