// The privacy-consent screen, the document viewer and its links, the start-up bar and the
// permission request, on the shipped templates.

#include <map>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "ShippedScreensFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Localization.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UiRoot.h"
#include "publisher/GrantNativePermission.h"
#include "publisher/InfoLink.h"
#include "publisher/JPPDetails.h"
#include "publisher/JPrivacyPolicy.h"
#include "publisher/LoadFromFileExample.h"
#include "publisher/PrivacyButton.h"
#include "publisher/ShowInfo.h"

namespace {

// Creates the consent screen and the viewer only when a test first asks for them, so that a test
// can change the stored consent, or leave the viewer out, beforehand.
class PrivacyTest : public ShippedScreensFixture {
protected:
    void SetUp() override {
        ShippedScreensFixture::SetUp();
        auto localization = std::make_shared<ui::Localization>();
        constexpr std::string_view languages[] = {"English", "Spanish", "Portuguese"};
        // Each problem in a language table fails the test with its own message, but the loop goes
        // on, so one run lists them all.
        for (const engine::Error& error : localization->load(std::filesystem::path(DRIVESIM_CONTENT_DIR) / "localisation", languages)) {
            ADD_FAILURE() << error.message;
        }
        // Provided before a test body creates a template, so the labels can find it.
        engine().provide(localization);
    }
    // Later calls return the same screen, even while it is hidden. A test that needs a second one
    // instantiates the template itself.
    JPrivacyPolicy* consent() {
        if (!consent_) consent_ = instantiate("templates/PrivacyConsent.json")->getComponent<JPrivacyPolicy>();
        return consent_;
    }
    ShowInfo* viewer() {
        if (!viewer_) viewer_ = instantiate("templates/PrivacyInfo.json")->getComponent<ShowInfo>();
        return viewer_;
    }
    // Presses the first control whose entity has this name by calling its handler directly. An
    // unknown name fails the test, so a renamed control in the template cannot go unnoticed.
    void click(const std::string& name) {
        for (auto* button : engine().findComponents<PrivacyButton>()) {
            if (button->entity().name() == name) return button->onClick();
        }
        ADD_FAILURE() << "no control " << name;
    }
    JPrivacyPolicy* consent_ = nullptr;
    ShowInfo* viewer_ = nullptr;
};

}  // namespace

TEST_F(PrivacyTest, TheConsentScreenStartsWithItsDocumentViewHiddenAndItsDocumentsInEveryLanguage) {
    JPrivacyPolicy* screen = consent();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->entity().activeSelf());
    ASSERT_NE(screen->view.get(), nullptr);
    // The screen itself is on, but the document view inside it waits for a link.
    EXPECT_FALSE(screen->view->activeSelf());
    ASSERT_NE(screen->content.get(), nullptr);
    ASSERT_NE(screen->contentScroll.get(), nullptr);
    // Both components must write to the same label, or one would change a text the player does not
    // see.
    EXPECT_EQ(screen->view->getComponent<JPPDetails>()->contetText.get(), screen->content.get());
    // The tables are read from the files, so each language is checked on its own and not only the
    // one in use.
    for (const char* language : {"English", "Spanish", "Portuguese"}) {
        std::ifstream file(std::filesystem::path(DRIVESIM_CONTENT_DIR) / "localisation" / (std::string(language) + ".json"));
        const nlohmann::json table = nlohmann::json::parse(file);
        for (const auto which : {JPrivacyPolicy::ShowContent::第三方, JPrivacyPolicy::ShowContent::个人信息搜集, JPrivacyPolicy::ShowContent::权限清单}) {
            const std::string& key = screen->documentKey(which);
            // Fatal on purpose: the table is const, and indexing a const JSON object with a
            // missing key is undefined.
            ASSERT_TRUE(table.contains(key)) << language << " " << key;
            // The size is in bytes, not characters; the limit tells a real document from a short
            // placeholder.
            EXPECT_GT(table[key].get<std::string>().size(), 400u) << language << " " << key;
        }
        // The titles are keys of the tables themselves.
        for (const std::string& title : {ShowInfo::kPersonalInfo, ShowInfo::kThirdParty, ShowInfo::kPermissions}) {
            EXPECT_TRUE(table.contains(title)) << language << " " << title;
        }
    }
}

TEST_F(PrivacyTest, ShowInfoPutsTheDocumentIntoTheContentAndShowsTheScreen) {
    JPrivacyPolicy* screen = consent();
    // Switched off first, so the check below proves that ShowInfo turns the screen on.
    screen->entity().setActive(false);
    screen->ShowInfo(JPrivacyPolicy::ShowContent::权限清单);
    EXPECT_EQ(screen->CurrentShowContent, JPrivacyPolicy::ShowContent::权限清单);
    // The label is given the key of the document, not its text.
    EXPECT_EQ(screen->content->key(), "权限清单Txt");
    EXPECT_TRUE(screen->entity().activeSelf());
    // The screen's link shows the document in its view; the view scrolls and closes.
    click("LinkThirdParty");
    EXPECT_EQ(screen->content->key(), "第三方Txt");
    EXPECT_TRUE(screen->view->activeSelf());
    // The label needs frames to take its new height before it can be compared with the view.
    frames(3);
    const float height = screen->content->size.y;
    EXPECT_GT(height, screen->contentScroll->viewBounds().height) << "the document is taller than its view: it scrolls";
    // Moves away from the top, so the zero position after the next link can only come from a
    // reset.
    screen->contentScroll->moveContent({0, 300});
    click("LinkPersonalInfo");
    EXPECT_EQ(screen->contentScroll->content->position, glm::vec2(0, 0)) << "another document starts at its top";
    click("Close");
    // Close hides the document view alone; the consent question stays open behind it.
    EXPECT_FALSE(screen->view->activeSelf());
    EXPECT_TRUE(screen->entity().activeSelf());
}

TEST_F(PrivacyTest, AgreeingTwiceStoresTheSameConsentAndLeavesTheScreenHidden) {
    JPrivacyPolicy* screen = consent();
    EXPECT_FALSE(JPrivacyPolicy::ConsentStored(engine()));
    click("Agree");
    EXPECT_FALSE(screen->entity().activeSelf());
    // Agrees a second time by calling the handler directly, now that the screen is hidden. It must
    // neither bring the screen back nor add another key.
    screen->onEnter();
    EXPECT_FALSE(screen->entity().activeSelf());
    EXPECT_EQ(stores_->prefs().getText("Agree to the privacy policy"), "Agreed");
    EXPECT_EQ(stores_->prefs().keys().size(), 1u) << "one key, in the plain store";
    EXPECT_TRUE(JPrivacyPolicy::ConsentStored(engine()));
}

TEST_F(PrivacyTest, WithTheConsentStoredTheScreenLetsTheGameOnAtOnceUnlessAskedEveryStart) {
    // Stored before the first consent() call, because the screen looks at the store when it
    // starts.
    stores_->prefs().setText("Agree to the privacy policy", "Agreed");
    EXPECT_FALSE(consent()->entity().activeSelf());
    // consent() would return the screen that already exists, so a fresh one is created to repeat
    // the start.
    auto* again = instantiate("templates/PrivacyConsent.json")->getComponent<JPrivacyPolicy>();
    EXPECT_FALSE(again->entity().activeSelf());
    // The comparison is exact, including case, so this value does not count as consent and the
    // screen appears.
    stores_->prefs().setText("Agree to the privacy policy", "agreed");  // not the value it writes
    auto* third = instantiate("templates/PrivacyConsent.json")->getComponent<JPrivacyPolicy>();
    EXPECT_TRUE(third->entity().activeSelf());
}

TEST_F(PrivacyTest, ThePolicyAndQuitControlsAskTheChannel) {
    consent();
    takeCalls();
    click("LinkPolicyPage");
    click("Quit");
    click("LinkPermissions");
    click("PolicyPage");  // the document view's link to the channel page
    // Four clicks give three calls: LinkPermissions opens its document inside the game and asks
    // the channel for nothing.
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"YinSiZhengCe()", "ADShowQuit()", "YinSiZhengCe()"}));
    EXPECT_TRUE(consent()->entity().activeSelf()) << "quitting is the channel's dialog's business";
}

TEST_F(PrivacyTest, TheConsentCanvasFitsLandscapeAndPortraitScreens) {
    ui::UiRoot* root = consent()->entity().getComponent<ui::UiRoot>();
    EXPECT_EQ(root->scaleMode, ui::ScaleMode::MatchHeight);
    EXPECT_EQ(root->referenceResolution, glm::vec2(1280, 720));
    // Swapping the sides of the screen swaps the reference size too, and the canvas then fits by
    // width.
    engine().application().setScreenSize(720, 1280);
    frames(1);
    EXPECT_EQ(root->scaleMode, ui::ScaleMode::MatchWidth);
    EXPECT_EQ(root->referenceResolution, glm::vec2(720, 1280));
}

TEST_F(PrivacyTest, TheViewerOpensAtALinkAndAnUnknownIdKeepsItsTexts) {
    ShowInfo* v = viewer();
    ASSERT_NE(v->textLabel(), nullptr) << "found inside the scroll view";
    EXPECT_FALSE(v->shown());
    // The link sits on a bare entity and is given no viewer; it has to find the one that exists.
    InfoLink* link = engine().createEntity("Link")->addComponent<InfoLink>();
    link->linkId = "权限清单";
    link->onClick();
    EXPECT_TRUE(v->shown());
    EXPECT_EQ(v->textLabel()->key(), "权限清单Txt");
    EXPECT_EQ(v->title->key(), "权限清单");
    // Takes the id as an argument, so linkId plays no part from here on.
    link->OnclickLink("第三方共享个人信息清单");
    EXPECT_EQ(v->textLabel()->key(), "第三方Txt");
    link->OnclickLink("个人信息收集");
    // The key is not simply the id with a suffix: the link says 收集 while the document's key says
    // 搜集, so the viewer needs its own mapping between the two.
    EXPECT_EQ(v->textLabel()->key(), "个人信息搜集Txt");
    frames(3);
    v->_Scroll->moveContent({0, 250});
    // An unknown id still opens the viewer. The label and the title keep the last document, and
    // the view goes back to the top.
    link->OnclickLink("no such document");
    EXPECT_TRUE(v->shown());
    EXPECT_EQ(v->textLabel()->key(), "个人信息搜集Txt");
    EXPECT_EQ(v->title->key(), "个人信息收集");
    EXPECT_EQ(v->_Scroll->content->position, glm::vec2(0, 0));
    v->_Scroll->moveContent({0, 250});
    // The second argument decides whether the viewer is shown afterwards; the scroll reset does
    // not depend on it.
    v->SetInfoAndSetActive("no such document", false);
    EXPECT_FALSE(v->shown());
    EXPECT_EQ(v->_Scroll->content->position, glm::vec2(0, 0)) << "scrolled to the top even when hidden";
    EXPECT_EQ(v->textLabel()->key(), "个人信息搜集Txt");
}

TEST_F(PrivacyTest, ALinkWithoutAViewerDoesNothing) {
    InfoLink* link = engine().createEntity("Link")->addComponent<InfoLink>();
    // The id is a valid one, so the missing viewer is the only reason nothing happens; the link
    // must not create one either.
    link->OnclickLink("权限清单");
    frames(1);
    EXPECT_EQ(engine().findComponent<ShowInfo>(), nullptr);
}

TEST_F(PrivacyTest, TheStartUpBarFillsInTwentyStepsAndHidesItsObjectAfterAboutForty) {
    JPrivacyPolicy* screen = consent();
    // The bar is a component on the same entity as the consent screen.
    auto* bar = screen->entity().getComponent<LoadFromFileExample>();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->BaseGo.get(), nullptr);
    ASSERT_NE(bar->LodingImage.get(), nullptr);
    EXPECT_TRUE(log().contains("0 2 0"));
    // The counts leave a margin around the steps: after 18 frames the bar is still short, after 22
    // it is full with its object still on, and after 47 the object is off.
    frames(18);
    EXPECT_LT(bar->LodingImage->fillAmount(), 1.0f);
    frames(4);
    EXPECT_FLOAT_EQ(bar->LodingImage->fillAmount(), 1.0f);
    EXPECT_TRUE(bar->BaseGo->activeSelf());
    frames(25);
    EXPECT_FALSE(bar->BaseGo->activeSelf());
    // The completion line must appear once, not again on each frame after the bar is full.
    EXPECT_EQ(log().count("AB包加载完成"), 1u);
}

namespace {
// Stands in for the native plugin. It records a call before throwing, so a request that fails
// still appears in the list.
struct Plugin : NativePluginObject {
    std::vector<std::string> calls;
    bool fail = false;
    void call(const std::string& method) override {
        calls.push_back(method);
        if (fail) throw std::runtime_error("no such method");
    }
};
}  // namespace

TEST_F(PrivacyTest, ThePermissionIsNotGrantedAndARequestWithoutAPluginDoesNothing) {
    EXPECT_FALSE(GrantNativePermission::IsPermissionGranted());
    // No plugin is set yet, so this request must return without logging anything.
    GrantNativePermission::RequestPermission();
    EXPECT_EQ(log().count("[DEBUG]"), 0u);
    auto plugin = std::make_shared<Plugin>();
    // PluginObject is static and outlives the test, hence the reset further down; without it,
    // later tests in the same process would still see this plugin.
    GrantNativePermission::PluginObject = plugin;
    GrantNativePermission::RequestPermission();
    plugin->fail = true;
    // The exception stays inside RequestPermission and turns into a single error line that ends
    // with its text.
    GrantNativePermission::RequestPermission();
    GrantNativePermission::PluginObject.reset();
    // Two entries for three requests: the first was made before there was a plugin.
    EXPECT_EQ(plugin->calls, (std::vector<std::string>{"RequestPermission", "RequestPermission"}));
    EXPECT_EQ(log().count("[DEBUG] - Error asking to grant permission no such method", engine::LogLevel::Error), 1u);
    EXPECT_FALSE(GrantNativePermission::IsPermissionGranted());
}

TEST_F(PrivacyTest, TheShippedOverlaysNeverHostOtherScreensPopUps) {
    consent();
    viewer();
    for (const char* path : {"templates/NativeAdCanvas.json", "templates/NativeAdIconCanvas.json"}) instantiate(path);
    // An overlay root is passed over when a host for other screens' pop-ups is chosen, so with
    // nothing but overlays active there is no host.
    for (ui::UiRoot* root : ui::UiRoot::activeRoots(engine())) EXPECT_TRUE(root->overlay) << root->entity().name();
    EXPECT_EQ(ui::UiRoot::hostRoot(engine()), nullptr);
    // A root added in code is not an overlay unless told so, which makes it the only candidate for
    // host and for the main camera.
    ui::UiRoot* menu = engine().createEntity("MenuCanvas")->addComponent<ui::UiRoot>();
    frames(1);
    EXPECT_EQ(ui::UiRoot::hostRoot(engine()), menu) << "a scene's root, enabled after the kept overlays";
    EXPECT_EQ(ui::UiCamera::main(engine()), &menu->camera());
}

// The shipped viewer's tabs reach each document and show which one is open; the pause panel's
// link (the menu scene's is checked by the whole-session run) opens the viewer at a document.
TEST_F(PrivacyTest, TheViewersTabsOpenEachDocumentAndMarkIt) {
    ShowInfo* v = viewer();
    std::vector<InfoLink*> tabs = v->panel->getComponentsInChildren<InfoLink>(true);
    ASSERT_EQ(tabs.size(), 3u);
    const std::map<std::string, std::string> documents = {{ShowInfo::kPersonalInfo, "个人信息搜集Txt"},
                                                          {ShowInfo::kThirdParty, "第三方Txt"},
                                                          {ShowInfo::kPermissions, "权限清单Txt"}};
    for (InfoLink* tab : tabs) {
        // Checked first because at() below throws for an id that is not in the map.
        ASSERT_TRUE(documents.contains(tab->linkId)) << tab->linkId;
        tab->onClick();
        EXPECT_TRUE(v->shown());
        EXPECT_EQ(v->textLabel()->key(), documents.at(tab->linkId));
        // All tabs are looked at after every click, so the one opened before must have gone back
        // to the plain colour.
        for (InfoLink* other : tabs) {
            EXPECT_EQ(other->getComponent<ui::Widget>()->color, other == tab ? v->selectedTabColor : v->tabColor) << other->linkId;
        }
    }
    engine::Entity* pause = instantiate("templates/PauseMenu.json");
    std::vector<InfoLink*> links = pause->getComponentsInChildren<InfoLink>(true);
    ASSERT_EQ(links.size(), 1u);
    // The id must be one the viewer knows; with any other it would open on whatever document it
    // showed last.
    EXPECT_TRUE(documents.contains(links[0]->linkId));
    EXPECT_NE(links[0]->getComponent<ui::Button>(), nullptr) << "a button the player can press";
}
