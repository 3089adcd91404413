// Cross-promotion: the six rows and their links, the slots' ids and followed flags, the slot
// screen, the pop-up's activation and contents, the URL service's allow-list, and the remote
// JSON (every conversion, its messages and failure values, and hostile texts).

#include <fstream>

#include <gtest/gtest.h>

#include "RemoteFixture.h"
#include "platform/ui/Label.h"
#include "platform/ui/Sprite.h"
#include "remote/CrossPromoActivator.h"
#include "remote/CrossPromoContents.h"
#include "remote/GUI_CrossPromotion.h"
#include "support/HostileJson.h"

namespace {

using Promo = Config_CrossPromotion::Promo;

// Works on the objects RemoteFixture has wired together: the promotion manager, its configuration
// and stored data, and an opener that records links instead of following them. Tests set slot ids
// through the manager and watch the slots, the store and the opener.
class CrossPromotionTest : public RemoteFixture {
protected:
    // Builds a slot the way a screen has it, with the component on the root and the banner on a
    // child. Hiding the banner then leaves the component active, so it can still react to a later
    // id. Tests run a frame afterwards to start it.
    GUI_CrossPromotion& slot(GUI_CrossPromotion::PromoLocation location) {
        engine::Entity* root = engine().createEntity("Slot");
        engine::Entity* panel = engine().createEntity("Promo", &root->transform());
        auto* gui = root->addComponent<GUI_CrossPromotion>();
        gui->promoLocation = location;
        gui->pnPromo = panel;
        gui->spPromoImage = panel->addComponent<ui::Sprite>();
        return *gui;
    }
    // Looks at the banner's own flag, not the root's, since the banner is what a slot switches on
    // and off.
    static bool shown(const GUI_CrossPromotion& gui) { return gui.pnPromo->activeSelf(); }
    int changes = 0;
};

TEST_F(CrossPromotionTest, TheSixRowsCarryTheirStoreLinksAndImages) {
    ASSERT_EQ(promoConfig->urlByPromo.size(), 6u);
    // The referrer is percent-encoded so that it travels as one query parameter. Decoded, it reads
    // utm_source=com.drivesim.game&utm_campaign=Inhouse, and an unencoded ampersand would split it
    // in two.
    const std::string campaign = "&referrer=utm_source%3Dcom.drivesim.game%26utm_campaign%3DInhouse";
    EXPECT_EQ(promoConfig->campaingID, campaign);
    EXPECT_EQ(promoConfig->GetURLOfPromo(Promo::Promo1), "market://details?id=com.example.title0" + campaign);
    EXPECT_EQ(promoConfig->GetURLOfPromo(Promo::Promo2), promoConfig->GetURLOfPromo(Promo::Promo1)) << "one title, two images";
    EXPECT_EQ(promoConfig->GetURLOfPromo(Promo::Promo9), "market://details?id=com.example.title2" + campaign);
    EXPECT_EQ(promoConfig->GetSpriteNameOfPromo(Promo::Promo8), "promo_truck");
    EXPECT_EQ(promoConfig->GetURLOfPromo(Promo::None), "");
    // A number that names no row gives an empty link, just like None, instead of failing.
    EXPECT_EQ(promoConfig->GetURLOfPromo(static_cast<Promo>(5)), "");
    EXPECT_EQ(promoConfig->GOOGLE_PLAY_DEVELOPER_URL, "market://search?q=pub:drivesim%20games");

    promotion->LaunchPromo(Promo::Promo3);
    // There is no row 6, so this must open nothing. The check below proves it by finding only the
    // links of the calls before and after.
    promotion->LaunchPromo(static_cast<Promo>(6));
    promotion->LaunchMoreGames();
    EXPECT_EQ(opener->opened, (std::vector<std::string>{promoConfig->GetURLOfPromo(Promo::Promo3), promoConfig->GOOGLE_PLAY_DEVELOPER_URL}));

    // The shipped variants file gives every row a package id and an image of the Promo atlas.
    auto shipped = CrossPromotionSettings::Load(std::filesystem::path(DRIVESIM_CONTENT_DIR) / "variants.json");
    ASSERT_TRUE(shipped) << shipped.error().message;
    ASSERT_EQ(shipped->rows.size(), 6u);
    // The atlas is read directly as JSON, so a row naming an image that the atlas lacks fails here
    // and not as a blank banner in the game.
    const auto atlas = nlohmann::json::parse(std::ifstream(std::filesystem::path(DRIVESIM_CONTENT_DIR) / "ui" / "Promo.json"));
    for (const auto& [promo, row] : shipped->rows) {
        EXPECT_TRUE(CrossPromotionSettings::isPackageId(row.packageId)) << engine::enumName(promo);
        bool inAtlas = false;
        for (const auto& sprite : atlas["sprites"]) inAtlas = inAtlas || sprite["name"] == row.sprite;
        EXPECT_TRUE(inAtlas) << row.sprite;
    }
}

TEST_F(CrossPromotionTest, TheVariantSettingsAreCheckedWhenRead) {
    // One fault per text: a section that is not an object, a row name that does not exist, a
    // package id with a quote and an ampersand, a package id that is a number, and a publisher
    // that is a list. Each must refuse the whole file.
    const char* bad[] = {
        R"({"crossPromotion": []})",
        R"({"crossPromotion": {"rows": {"Promo5": {}}}})",
        R"({"crossPromotion": {"rows": {"Promo1": {"packageId": "x\"&evil=1"}}}})",
        R"({"crossPromotion": {"rows": {"Promo1": {"packageId": 7}}}})",
        R"({"crossPromotion": {"publisher": ["x"]}})",
    };
    for (const char* text : bad) {
        // writeContentFile() returns a path relative to the test content folder, while Load() is
        // given the full one, hence the join.
        const auto path = writeContentFile("scratch/variants-bad.json", text);
        EXPECT_FALSE(CrossPromotionSettings::Load(std::filesystem::path(DRIVESIM_TEST_CONTENT_DIR) / path)) << text;
    }
    // A file with no crossPromotion section is not an error. It loads with no rows, unlike a
    // section of the wrong shape.
    const auto none = writeContentFile("scratch/variants-none.json", R"({"rows": []})");
    auto empty = CrossPromotionSettings::Load(std::filesystem::path(DRIVESIM_TEST_CONTENT_DIR) / none);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->rows.empty());
}

TEST_F(CrossPromotionTest, HostileVariantFilesAreRefusedOrReadWithinBounds) {
    // The seed for the mutations has one full row and one without a sprite, so optional fields are
    // exercised too.
    const std::string valid =
        R"({"crossPromotion": {"publisher": "p", "rows": {"Promo1": {"packageId": "a.b", "sprite": "s"}, "Promo9": {"packageId": "c.d"}}}})";
    const auto path = std::filesystem::path(DRIVESIM_TEST_CONTENT_DIR) / "scratch" / "variants-hostile.json";
    std::filesystem::create_directories(path.parent_path());
    // Counts the variants that were accepted. If every one were refused, the checks on the rows
    // would never run and the test would prove nothing.
    std::size_t read = 0;
    // A refusal is a good outcome for any variant. An accepted one must keep the bounds: no row
    // for None, a package id that is empty or well formed, and a sprite name of at most 64 bytes.
    auto check = [&](const std::string& text) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before Load() opens the same file.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        auto settings = CrossPromotionSettings::Load(path);
        if (!settings) return;
        ++read;
        for (const auto& [promo, row] : settings->rows) {
            EXPECT_NE(promo, Promo::None);
            EXPECT_TRUE(row.packageId.empty() || CrossPromotionSettings::isPackageId(row.packageId)) << text;
            EXPECT_LE(row.sprite.size(), 64u);
        }
    };
    std::size_t variants = hostile::forEachMutatedText(valid, hostile::rounds(150), 11, [&](const std::string& t, const std::string&) { check(t); });
    variants += hostile::forEachWrongType(nlohmann::json::parse(valid), 8, [&](const nlohmann::json& d, const std::string&) { check(d.dump()); });
    // Two extremes the mutations do not reach: 100000 nested arrays, which would exhaust the stack
    // of a parser that recurses without a limit, and a string of 2 << 20 characters, or 2 MiB.
    check(std::string(100000, '['));
    check("{\"crossPromotion\": \"" + std::string(2 << 20, 'x') + "\"}");
    std::filesystem::remove(path);
    // Guards against generators that silently produce little or nothing.
    EXPECT_GT(variants, 300u);
    EXPECT_GT(read, 0u);
}

TEST_F(CrossPromotionTest, SlotIdsAnnounceOnlyChangesAndANewIdClearsTheFollowedFlag) {
    // Counts announcements. The checks follow each call directly, so a change has to be announced
    // before the setter returns.
    promotion->subscribeOnPromoIDChange([this] { ++changes; });
    promotion->SetPromoMenuID(2);
    // Set after the id, because setting a new id clears the flag. It then shows the difference
    // between the repeated 2, which keeps it, and the 3, which does not.
    promoData->setPromoMenuLaunched(true);
    promotion->SetPromoMenuID(2);
    EXPECT_EQ(changes, 1) << "the same id twice raises one change";
    EXPECT_TRUE(promoData->promoMenuLaunched()) << "and keeps the followed flag";
    promotion->SetPromoMenuID(3);
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(promoData->promoMenuLaunched());
    EXPECT_EQ(store().getInt("promoMenu"), 3);
    // The pause slot has its own key in the store, and the number maps straight to the row, so 9
    // comes back as Promo9.
    promotion->SetPromoPauseID(9);
    EXPECT_EQ(store().getInt("promoPause"), 9);
    EXPECT_EQ(promotion->GetPromoPause(), Promo::Promo9);
}

TEST_F(CrossPromotionTest, SlotsShowTheirPromotionUntilFollowed) {
    // Both ids are in place before the slots exist, so the first frame shows that a slot reads the
    // current state when it starts and does not wait for a change.
    promotion->SetPromoMenuID(2);
    promotion->SetPromoPauseID(-1);
    GUI_CrossPromotion& menu = slot(GUI_CrossPromotion::PromoLocation::PROMO_MENU);
    GUI_CrossPromotion& pause = slot(GUI_CrossPromotion::PromoLocation::PROMO_PAUSE);
    frames(1);
    EXPECT_TRUE(shown(menu));
    EXPECT_EQ(menu.spPromoImage->spriteName(), "promo_city_night");
    EXPECT_FALSE(shown(pause)) << "a pause id of -1 hides the pause banner while the menu's shows";

    // Following the banner opens the link, stores the flag and hides the banner in one call, with
    // no frame in between.
    menu.ShowPromo();
    EXPECT_EQ(opener->opened, (std::vector<std::string>{promoConfig->GetURLOfPromo(Promo::Promo2)}));
    EXPECT_FALSE(shown(menu)) << "followed: hidden";
    EXPECT_TRUE(store().getBool("promo_menu_launched"));

    // An unchanged id raises no announcement and leaves the flag set, so nothing brings the banner
    // back. The 8 below is a change and clears the flag, which does.
    promotion->SetPromoMenuID(2);
    EXPECT_FALSE(shown(menu)) << "the same id keeps it hidden";
    promotion->SetPromoMenuID(8);
    EXPECT_TRUE(shown(menu)) << "a new id shows the slot again";
    EXPECT_EQ(menu.spPromoImage->spriteName(), "promo_truck");
    // The slot was already hidden by -1. This is a real change of id, but no row exists for 7, so
    // it still has nothing to show.
    promotion->SetPromoPauseID(7);
    EXPECT_FALSE(shown(pause)) << "an id without a row hides the slot";

    menu.ShowMoreGames();
    EXPECT_EQ(opener->opened.back(), promoConfig->GOOGLE_PLAY_DEVELOPER_URL);
    // The frame completes the removal. The id then goes from 8 to 1, a real change that is
    // announced, so a subscription left behind would call into the dead slot.
    engine().destroy(&menu.entity());
    frames(1);
    promotion->SetPromoMenuID(1);  // a destroyed slot has unsubscribed
}

TEST_F(CrossPromotionTest, ThePopUpShowsOncePerRunUnlessConstantlyShown) {
    // A reference to the shared data itself. What the test writes here is seen by the activators
    // without any parse or announcement.
    FirebaseData& data = FirebaseRemoteConfigManager::fetchedData();
    // The pop-up starts hidden below the activator's object, so when it becomes active it was the
    // activator that showed it.
    auto makeActivator = [this](const char* name) {
        engine::Entity* root = engine().createEntity(name);
        engine::Entity* popUp = engine().createEntity("PopUp", &root->transform());
        popUp->setActive(false);
        auto* activator = root->addComponent<CrossPromoActivator>();
        activator->CrossPromoPopUp = popUp;
        return activator;
    };
    CrossPromoActivator* first = makeActivator("Menu");
    frames(2);
    EXPECT_FALSE(first->CrossPromoPopUp->activeSelf()) << "disabled data shows nothing";

    // The activator has already run two frames with the data disabled. It must go on looking,
    // because the remote data can arrive after the menu has opened.
    data.crosspromo_enabled = true;
    frames(1);
    EXPECT_TRUE(first->CrossPromoPopUp->activeSelf());
    EXPECT_TRUE(CrossPromoActivator::AlreadyShownInSession());
    first->CloseCrossPromo();
    frames(2);
    EXPECT_FALSE(first->CrossPromoPopUp->activeSelf()) << "shown once in this enabled period";

    // A new activator has no state of its own, so what holds it back is the shared session flag
    // set by the first one.
    CrossPromoActivator* second = makeActivator("Pause");
    frames(2);
    EXPECT_FALSE(second->CrossPromoPopUp->activeSelf()) << "once per run without constantly-show";

    data.crosspromo_constantly_show = true;
    // Constant showing takes effect when an activator is enabled, so the object is switched off
    // and on to trigger it. The frame after that lets the activator act.
    second->entity().setActive(false);
    second->entity().setActive(true);
    frames(1);
    EXPECT_TRUE(second->CrossPromoPopUp->activeSelf()) << "constantly shown: each time an activator is enabled";
}

TEST_F(CrossPromotionTest, ThePopUpContentsAndItsLinkGoThroughTheAllowList) {
    FirebaseData& data = FirebaseRemoteConfigManager::fetchedData();
    engine::Entity* popUp = engine().createEntity("PopUp");
    // Kept inactive while it is being wired, so that the contents are enabled only once the
    // labels, the image and the data are all in place.
    popUp->setActive(false);
    auto* contents = popUp->addComponent<CrossPromoContents>();
    contents->Images = {"promo_city_day", "promo_forest"};
    contents->PopupHeaderLabel = engine().createEntity("Header", &popUp->transform())->addComponent<ui::Label>();
    contents->PromoLabel = engine().createEntity("Label", &popUp->transform())->addComponent<ui::Label>();
    contents->PromoImage = engine().createEntity("Image", &popUp->transform())->addComponent<ui::Sprite>();
    contents->PromoImage->setSpriteName("placeholder");

    // The fields in order are link, image index, description, enabled and constantly shown.
    data = {"market://details?id=com.example.other", 1, "Drive more", false, false};
    popUp->setActive(true);
    contents->ClickButton();
    EXPECT_EQ(contents->PromoImage->spriteName(), "placeholder") << "disabled: nothing reacts";
    EXPECT_TRUE(opener->opened.empty());

    data.crosspromo_enabled = true;
    // The contents are filled in when the pop-up is enabled, so new data shows only after it has
    // been switched off and on.
    popUp->setActive(false);
    popUp->setActive(true);
    EXPECT_EQ(contents->PromoLabel->text(), "Drive more");
    EXPECT_EQ(contents->PopupHeaderLabel->text(), "Drive more");
    // Image index 1 counts from zero and picks the second entry of Images.
    EXPECT_EQ(contents->PromoImage->spriteName(), "promo_forest");
    contents->ClickButton();
    EXPECT_EQ(opener->opened, (std::vector<std::string>{"market://details?id=com.example.other"}));

    // Images has two entries, so 2 is the first index past the end. The marker name set next
    // reveals any write to the sprite.
    data.crosspromo_image_id = 2;
    contents->PromoImage->setSpriteName("kept");
    popUp->setActive(false);
    popUp->setActive(true);
    EXPECT_EQ(contents->PromoImage->spriteName(), "kept") << "an index outside Images leaves the image";

    // The link is read at the click, so the pop-up need not be enabled again for each one. The
    // fourth has a permitted scheme but a line break inside, and the last has no scheme at all.
    for (const char* link : {"javascript:alert(1)", "file:///etc/passwd", "intent://x#Intent;end", "market://x\nrm", "no scheme"}) {
        data.crosspromo_link = link;
        contents->ClickButton();
    }
    EXPECT_EQ(opener->opened.size(), 1u) << "the allow-list refuses every other scheme and control characters";
}

// Feeds texts to the remote configuration manager and checks what reaches the ads settings, the
// slot ids, the pop-up data and the log.
class RemoteJsonTest : public RemoteFixture {
protected:
    // The text goes into the default and is read when ParseJSON() is called, so a test can replace
    // it on the same manager and parse again.
    FirebaseRemoteConfigManager& manager(const std::string& text) {
        auto* m = managers->addComponent<FirebaseRemoteConfigManager>();
        m->defaultEconomyJSON = text;
        return *m;
    }
    // Wraps fields in the expected envelope: the field "promo_menu": "1" becomes
    // {"simu_configure_info": [{"promo_menu": "1"}]}.
    static std::string record(const std::string& fields) { return R"({"simu_configure_info": [{)" + fields + "}]}"; }
};

TEST_F(RemoteJsonTest, AWholeRecordIsAppliedAndAnnounced) {
    FirebaseData heard;
    int announcements = 0;
    // The subscriber keeps its own copy, so the checks below look at what was announced and not at
    // the shared data.
    FirebaseRemoteConfigManager::OnRemoteFileRead().subscribe([&](FirebaseData d) {
        heard = d;
        ++announcements;
    });
    // Numbers and flags arrive as strings. The flags are spelt FALSE, True and false to show that
    // case does not matter, and the second element must have no effect.
    auto& m = manager(R"({"simu_configure_info": [{"promo_pause": "3", "promo_menu": "9", "delay_regular_ads": "12.5",
        "delay_action_phase_ads": "100", "mediation_consecutive_ads": "2", "admob_consecutive_ads": "4",
        "mediation_is_first": "FALSE", "crosspromo_link": "market://details?id=a.b", "crosspromo_image_id": "1",
        "crosspromo_description": "Hola", "crosspromo_enabled": "True", "crosspromo_constantly_show": "false"},
        {"promo_menu": "1", "crosspromo_description": "ignored"}]})");
    ASSERT_EQ(m.defaults.size(), 1u);
    EXPECT_EQ(m.defaults[0].first, "ConfigJSON");
    m.ParseJSON();
    EXPECT_EQ(promotion->GetPromoMenu(), Promo::Promo9) << "only the first element";
    EXPECT_EQ(promotion->GetPromoPause(), Promo::Promo3);
    EXPECT_FLOAT_EQ(ads->regularAdsDelay, 12.5f);
    EXPECT_FLOAT_EQ(ads->actionPhaseDelay, 100.0f);
    EXPECT_EQ(ads->mediationConsecutiveAds, 2);
    EXPECT_EQ(ads->admobConsecutiveAds, 4);
    EXPECT_FALSE(ads->mediationIsFirst);
    EXPECT_EQ(capture_->count("Error", engine::LogLevel::Error), 0u);
    // The summary is compared word for word, including the number format: 12.5 keeps its fraction
    // and 100 has none.
    EXPECT_EQ(log().count("FIREBASE_JSON_PARSED -->  promoMenuID:9 promoPauseID:3 regularAdsDelay:12.5 actionPhaseAdsDelay:100 "
                          "mediationConsecutiveAds:2 admobConsecutiveAds:4 mediationIsFirst:false",
                          engine::LogLevel::Warning),
              1u);
    ASSERT_EQ(announcements, 1);
    EXPECT_EQ(heard.crosspromo_description, "Hola");
    EXPECT_EQ(heard.crosspromo_link, "market://details?id=a.b");
    EXPECT_TRUE(heard.crosspromo_enabled);
    EXPECT_FALSE(heard.crosspromo_constantly_show);
    EXPECT_EQ(heard.crosspromo_image_id, 1);
}

TEST_F(RemoteJsonTest, EachBadValueLogsItsKeyAndTakesItsFailureValue) {
    // A text and the keys in it that must fail. Unlisted values must be accepted, such as " 7 "
    // with spaces around it. Among the failures, 1.5 is not a whole number, 99999999999 exceeds a
    // 32-bit integer (at most 2147483647), inf is not finite, "yes" and "1" are no booleans, and a
    // bare 4 or 12.5 fails because values have to be strings.
    struct Case {
        std::string text;
        std::vector<std::string> failedKeys;
    } cases[] = {
        {record(R"("delay_regular_ads": "abc")"), {"delay_regular_ads"}},
        {record(R"("promo_menu": "1.5", "promo_pause": " 7 ", "mediation_consecutive_ads": "99999999999")"),
         {"promo_menu", "mediation_consecutive_ads"}},
        {record(R"("delay_action_phase_ads": "inf", "admob_consecutive_ads": "")"), {"delay_action_phase_ads", "admob_consecutive_ads"}},
        {record(R"("mediation_is_first": "yes", "crosspromo_enabled": "1", "crosspromo_image_id": "x")"),
         {"mediation_is_first", "crosspromo_enabled", "crosspromo_image_id"}},
        {record(R"("promo_menu": 4, "delay_regular_ads": 12.5)"), {"promo_menu", "delay_regular_ads"}},
    };
    const std::vector<std::string> all = {"promo_menu", "promo_pause", "delay_regular_ads", "delay_action_phase_ads",
                                          "mediation_consecutive_ads", "admob_consecutive_ads", "mediation_is_first"};
    for (const Case& c : cases) {
        log().clear();
        // Every key not under test is valid, so exactly the listed ones fail.
        nlohmann::json doc = nlohmann::json::parse(c.text);
        nlohmann::json& first = doc["simu_configure_info"][0];
        // Each valid value differs from the failure value of its key, for example 11 against 10
        // and 160 against 165, so the checks below can tell a parsed value from a fallback.
        const nlohmann::json valid = {{"promo_menu", "1"}, {"promo_pause", "2"}, {"delay_regular_ads", "11"},
                                      {"delay_action_phase_ads", "160"}, {"mediation_consecutive_ads", "2"},
                                      {"admob_consecutive_ads", "2"}, {"mediation_is_first", "false"},
                                      {"crosspromo_enabled", "true"}, {"crosspromo_constantly_show", "true"},
                                      {"crosspromo_image_id", "1"}};
        // Only absent keys are filled in, which keeps the bad values under test.
        for (auto it = valid.begin(); it != valid.end(); ++it) {
            if (!first.contains(it.key())) first[it.key()] = it.value();
        }
        auto& m = manager(doc.dump());
        m.ParseJSON();
        for (const char* key : {"promo_menu", "promo_pause", "delay_regular_ads", "delay_action_phase_ads",
                                       "mediation_consecutive_ads", "admob_consecutive_ads", "mediation_is_first",
                                       "crosspromo_enabled", "crosspromo_image_id"}) {
            const bool expected = std::find(c.failedKeys.begin(), c.failedKeys.end(), key) != c.failedKeys.end();
            // Checks both directions: a listed key logs exactly one error, and any other key logs
            // none, so one bad value does not spoil its neighbours.
            EXPECT_EQ(log().count(std::string("Error al parsear el parametro ") + key, engine::LogLevel::Error), expected ? 1u : 0u)
                << c.text << " / " << key;
        }
        const auto failed = [&](const char* key) { return std::find(c.failedKeys.begin(), c.failedKeys.end(), key) != c.failedKeys.end(); };
        EXPECT_FLOAT_EQ(ads->regularAdsDelay, failed("delay_regular_ads") ? 10.0f : 11.0f) << c.text;
        EXPECT_FLOAT_EQ(ads->actionPhaseDelay, failed("delay_action_phase_ads") ? 165.0f : 160.0f) << c.text;
        EXPECT_EQ(ads->mediationConsecutiveAds, failed("mediation_consecutive_ads") ? 1 : 2) << c.text;
        EXPECT_EQ(ads->admobConsecutiveAds, failed("admob_consecutive_ads") ? 3 : 2) << c.text;
        EXPECT_EQ(ads->mediationIsFirst, failed("mediation_is_first")) << c.text;
        // The failure value of a slot id is -1, the number of None, which hides the slot.
        EXPECT_EQ(static_cast<int>(promotion->GetPromoMenu()), failed("promo_menu") ? -1 : 1) << c.text;
        EXPECT_EQ(FirebaseRemoteConfigManager::fetchedData().crosspromo_enabled, !failed("crosspromo_enabled")) << c.text;
        EXPECT_EQ(FirebaseRemoteConfigManager::fetchedData().crosspromo_image_id, failed("crosspromo_image_id") ? 0 : 1) << c.text;
        engine().destroy(&m);
    }
    (void)all;
}

TEST_F(RemoteJsonTest, NoFirstRecordAppliesEveryFailureValueAndLeavesTheLinkData) {
    // Recognisable contents that no text below contains, so any write to the pop-up data would
    // show.
    FirebaseRemoteConfigManager::fetchedData() = {"market://details?id=kept", 1, "kept", true, false};
    int announcements = 0;
    FirebaseRemoteConfigManager::OnRemoteFileRead().subscribe([&](FirebaseData) { ++announcements; });
    // Two of these are valid objects without a first record, one with an empty list and one with
    // another key. The other three are a cut-off object, a root that is an array, and no text at
    // all.
    for (const char* text : {R"({"simu_configure_info": []})", "{", "[]", R"({"other": 1})", ""}) {
        log().clear();
        // Moved away from the failure values in each round, so a result left over from the round
        // before cannot pass as a new one.
        promotion->SetPromoMenuID(4);
        ads->regularAdsDelay = 1;
        ads->mediationIsFirst = false;
        auto& m = manager(text);
        m.ParseJSON();
        // Seven errors, one for each ads and slot key. The pop-up keys are not reported here,
        // because without a record they are left alone.
        EXPECT_EQ(log().count("Error al parsear el parametro ", engine::LogLevel::Error), 7u) << text;
        EXPECT_EQ(promotion->GetPromoMenu(), Promo::None) << text;
        EXPECT_FLOAT_EQ(ads->regularAdsDelay, 10.0f) << text;
        EXPECT_FLOAT_EQ(ads->actionPhaseDelay, 165.0f) << text;
        EXPECT_EQ(ads->mediationConsecutiveAds, 1) << text;
        EXPECT_EQ(ads->admobConsecutiveAds, 3) << text;
        EXPECT_TRUE(ads->mediationIsFirst) << text;
        EXPECT_EQ(FirebaseRemoteConfigManager::fetchedData().crosspromo_description, "kept") << text;
        // Only a text that cannot be read as an object adds the format error. A readable object
        // without a record gets just the seven key errors.
        const bool invalid = std::string(text) == "{" || std::string(text) == "[]" || std::string(text).empty();
        EXPECT_EQ(log().count("Formato de JSON incorrecto", engine::LogLevel::Error), invalid ? 1u : 0u) << text;
        engine().destroy(&m);
    }
    // Subscribers hear only of a record that was read, so applying the failure values stays
    // silent.
    EXPECT_EQ(announcements, 0);
}

TEST_F(RemoteJsonTest, HostileTextsNeverBreakTheParse) {
    const std::string valid = record(R"("promo_pause": "3", "promo_menu": "9", "delay_regular_ads": "12.5", "crosspromo_enabled": "true")");
    auto& m = manager(valid);
    // Hundreds of parses would each fill the capture with errors, and nothing here reads them. The
    // sink is put back once the parsing is over.
    engine::Log::get().removeSink(capture_);
    std::size_t variants = hostile::forEachMutatedText(valid, hostile::rounds(200), 7, [&](const std::string& text, const std::string&) {
        m.defaultEconomyJSON = text;
        m.ParseJSON();
    });
    variants += hostile::forEachWrongType(nlohmann::json::parse(valid), 8, [&](const nlohmann::json& doc, const std::string&) {
        m.defaultEconomyJSON = doc.dump();
        m.ParseJSON();
    });
    // Extreme sizes: very deep nesting, moderate nesting in the place of the record, and a text
    // one byte over the accepted length.
    for (const std::string& text : {std::string(100000, '['), "{\"simu_configure_info\": [" + std::string(50, '[') + "]}",
                                    std::string(FirebaseRemoteConfigManager::kMaxJsonBytes + 1, ' ')}) {
        m.defaultEconomyJSON = text;
        m.ParseJSON();
    }
    engine::Log::get().addSink(capture_);
    EXPECT_GT(variants, 400u);
    // Even after the last hostile text, the delay that the ads use must be an ordinary number.
    EXPECT_TRUE(std::isfinite(ads->regularAdsDelay));
}

}  // namespace
