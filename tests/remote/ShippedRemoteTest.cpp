// The remote configuration and the promotion on the real game and its shipped content: the store
// the game provides fetches through a loopback peer on a worker and the file is applied on the
// main thread at the end of a frame; the shipped templates are wired.

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "Game.h"
#include "platform/services/LoopbackHttpServer.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UiRoot.h"
#include "publisher/DepotInfo.h"
#include "remote/CrossPromoActivator.h"
#include "remote/CrossPromoContents.h"
#include "remote/CrossPromotionButton.h"
#include "remote/FirebaseRemoteConfigManager.h"
#include "remote/GUI_CrossPromotion.h"
#include "remote/Manager_CrossPromotion.h"
#include "remote/Manager_RemoteConfiguration.h"

namespace {

// Plays both remote services on one port. A POST belongs to the identity service and is told apart
// by its target header: GetId returns an id, any other target returns credentials. Everything else
// is taken as an object read, and only the development file in the expected bucket exists; another
// path gets 404, so a wrong bucket or key shows as a failed read.
std::string identityOrObject(const LoopbackRequest& r) {
    if (r.method == "POST") {
        if (r.headers.at("x-amz-target") == "AWSCognitoIdentityService.GetId") {
            return LoopbackHttpServer::response(200, R"({"IdentityId": "eu-west-1:1"})");
        }
        return LoopbackHttpServer::response(
            200, R"({"IdentityId": "eu-west-1:1", "Credentials": {"AccessKeyId": "AK", "SecretKey": "SK", "SessionToken": "T"}})");
    }
    if (r.target != "/drivesim-config/gameconfig_DEV.json") return LoopbackHttpServer::response(404, "<Code>NoSuchKey</Code>");
    return LoopbackHttpServer::response(200, R"({"rp": 12, "promoMenu": 4, "promoPause": 9, "adsTime": 0})");
}

// Runs the game itself on the shipped content, with a data directory cleared before and after each
// test so that no stored refresh date carries over and each boot is a first start.
class ShippedRemote : public ::testing::Test {
protected:
    void SetUp() override {
        dataDir = std::filesystem::temp_directory_path() / ("drivesim-shipped-remote-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dataDir);
        ::unsetenv("DRIVESIM_DEPOT_PASSWORD");
    }
    void TearDown() override { std::filesystem::remove_all(dataDir); }
    // Returns a started game whose two remote endpoints are given by the caller. The checks are
    // EXPECT because a fatal ASSERT can only be used in a function returning void.
    std::unique_ptr<Game> boot(const std::string& store, const std::string& identity) {
        GameOptions options;
        options.contentRoot = DRIVESIM_CONTENT_DIR;
        options.dataDir = dataDir;
        options.deterministicLoads = true;
        // A development build asks for gameconfig_DEV.json, the one path the loopback server
        // answers with a file.
        options.developmentBuild = true;
        options.remoteEndpoint = store;
        options.identityEndpoint = identity;
        auto game = Game::create(options);
        EXPECT_TRUE(game) << game.error().message;
        EXPECT_TRUE((*game)->start());
        return std::move(*game);
    }
    std::filesystem::path dataDir;
};

TEST_F(ShippedRemote, TheGamesStoreFetchesOnAWorkerAndAppliesOnTheMainThread) {
    // Declared before the game so that it is destroyed after it: a worker still fetching at the
    // end finds its peer in place.
    LoopbackHttpServer server(identityOrObject);
    auto game = boot(server.url(""), server.url("/"));
    engine::Engine& e = game->engine();
    for (int i = 0; i < 10; ++i) e.frame(1.0 / 60.0);
    Manager_RemoteConfiguration* manager = e.findComponent<Manager_RemoteConfiguration>();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(e.findComponent<Manager_CrossPromotion>(), nullptr);
    ASSERT_NE(e.findComponent<FirebaseRemoteConfigManager>(), nullptr);
    EXPECT_EQ(manager->requestsMade, 1) << "a first start with a store configured asks for the file";
    // The attempt is counted in requestsMade although it stops at the depot, before anything goes
    // over the network.
    EXPECT_TRUE(server.requests().empty()) << "but a checkout's depot holds no identity: the error, and the fallback";

    // Give the depot an identity and the variant a bucket, as a build's scene would, and ask again.
    DepotInfo* depot = e.findComponent<DepotInfo>();
    ASSERT_NE(depot, nullptr);
    // The password comes before Encrypt(), which uses it, and the bucket before the request, whose
    // path must read /drivesim-config/gameconfig_DEV.json.
    depot->truck1->getComponentInChildren<TruckInfo>()->truckName.set("build password");
    ASSERT_TRUE(depot->Encrypt("eu-west-1:0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9"));
    manager->configuration()->BUCKET_NAME.set("drivesim-config");
    manager->RequestConfigurationFile();
    // Frames and real time both matter: the sleep lets the worker fetch, and the frame applies
    // what it brought. 1000 rounds give it at least 2 s of real time, but only about 16.7 s of
    // frame time, less than the 60 s after which the manager would ask again by itself.
    for (int i = 0; i < 1000 && !manager->configurationReceivedSucessful; ++i) {
        e.frame(1.0 / 60.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(manager->configurationReceivedSucessful) << manager->lastFailure;
    EXPECT_EQ(manager->configuration()->refreshPeriod(), 12);
    Manager_CrossPromotion* promotion = e.findComponent<Manager_CrossPromotion>();
    EXPECT_EQ(promotion->GetPromoMenu(), Config_CrossPromotion::Promo::Promo4);
    EXPECT_EQ(promotion->GetPromoPause(), Config_CrossPromotion::Promo::Promo9);
    // One GetId, one for credentials and one for the object; the first attempt added none.
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(ShippedRemote, TheShippedTemplatesAreWired) {
    auto game = boot("", "");
    engine::Engine& e = game->engine();
    for (int i = 0; i < 5; ++i) e.frame(1.0 / 60.0);
    Manager_CrossPromotion* promotion = e.findComponent<Manager_CrossPromotion>();
    ASSERT_NE(promotion, nullptr);
    ASSERT_NE(promotion->configuration(), nullptr);
    ASSERT_NE(promotion->data(), nullptr);
    for (auto promo : Config_CrossPromotion::kPromos) {
        // rfind with position 0 can match only at the start, so a result of 0 means the address
        // has this prefix.
        EXPECT_EQ(promotion->configuration()->GetURLOfPromo(promo).rfind("market://details?id=com.drivesim.", 0), 0u);
        EXPECT_FALSE(promotion->configuration()->GetSpriteNameOfPromo(promo).empty());
    }
    engine::Entity* root = e.createEntity("Root");
    root->addComponent<ui::UiRoot>();
    // One location with a promotion and one without, so the same frame shows both outcomes of a
    // slot.
    promotion->SetPromoMenuID(1);
    promotion->SetPromoPauseID(-1);
    for (const char* path : {"templates/PromotionSlotMenu.json", "templates/PromotionSlotPause.json"}) {
        auto placed = e.instantiate(engine::TemplateRef{path}, &root->transform());
        ASSERT_TRUE(placed) << placed.error().message;
        auto* slot = (*placed)->getComponent<GUI_CrossPromotion>();
        ASSERT_NE(slot, nullptr) << path;
        EXPECT_TRUE(slot->pnPromo && slot->spPromoImage) << path;
    }
    auto popUp = e.instantiate(engine::TemplateRef{"templates/CrossPromoPopUp.json"}, &root->transform());
    ASSERT_TRUE(popUp) << popUp.error().message;
    auto* activator = (*popUp)->getComponent<CrossPromoActivator>();
    ASSERT_NE(activator, nullptr);
    ASSERT_TRUE(activator->CrossPromoPopUp);
    EXPECT_FALSE(activator->CrossPromoPopUp->activeSelf());
    auto* contents = activator->CrossPromoPopUp->getComponent<CrossPromoContents>();
    ASSERT_NE(contents, nullptr);
    EXPECT_TRUE(contents->PopupHeaderLabel && contents->PromoLabel && contents->PromoImage);
    EXPECT_EQ(contents->Images.size(), 6u);
    // The slots get a frame to apply the ids set above before their visibility is checked.
    e.frame(1.0 / 60.0);
    std::vector<GUI_CrossPromotion*> slots;  // these two, not the menu scene's own
    for (GUI_CrossPromotion* slot : e.findComponents<GUI_CrossPromotion>()) {
        if (slot->transform().parent() == &root->transform()) slots.push_back(slot);
    }
    ASSERT_EQ(slots.size(), 2u);
    for (GUI_CrossPromotion* slot : slots) {
        const bool menu = slot->promoLocation == GUI_CrossPromotion::PromoLocation::PROMO_MENU;
        EXPECT_EQ(slot->pnPromo->activeSelf(), menu) << "the menu slot shows Promo1, the pause slot nothing";
        if (menu) {
            EXPECT_EQ(slot->spPromoImage->spriteName(), "promo_city_day");
        }
    }
    EXPECT_FALSE(activator->CrossPromoPopUp->activeSelf()) << "the shipped remote JSON promotes nothing";

    // The buttons reach their targets: the pop-up's link, its close, the slot's banner.
    auto opener = std::make_shared<engine::RecordingUrlOpener>();
    e.application().setUrlOpener(opener);
    // The fetched data and the shown flag are reached through the classes, so every activator sees
    // the same ones. Both are set before the frame: a flag left true by an earlier showing would
    // keep the pop-up closed.
    FirebaseRemoteConfigManager::fetchedData() = {"market://details?id=com.drivesim.variant3", 2, "Try it", true, false};
    CrossPromoActivator::AlreadyShownInSession() = false;
    e.frame(1.0 / 60.0);
    // One pop-up a session: the first activator to see the promotion shows it (the menu scene's
    // own, when it is loaded, or this one).
    CrossPromoActivator* shown = nullptr;
    int showing = 0;
    for (CrossPromoActivator* each : e.findComponents<CrossPromoActivator>()) {
        if (each->CrossPromoPopUp && each->CrossPromoPopUp->activeSelf()) {
            shown = each;
            ++showing;
        }
    }
    ASSERT_EQ(showing, 1);
    activator = shown;
    // Presses the first button with the given action below an entity, through onClick() and not a
    // pointer event. The false at the end turns a template that lacks the button into a failed
    // ASSERT.
    auto click = [&](engine::Entity& under, CrossPromotionButton::Action action) {
        for (auto* button : under.getComponentsInChildren<CrossPromotionButton>()) {
            if (button->action == action) {
                button->onClick();
                return true;
            }
        }
        return false;
    };
    // The link is pressed before the close, which hides the pop-up.
    ASSERT_TRUE(click(activator->entity(), CrossPromotionButton::Action::OPEN_POPUP_LINK));
    ASSERT_TRUE(click(activator->entity(), CrossPromotionButton::Action::CLOSE_POPUP));
    EXPECT_FALSE(activator->CrossPromoPopUp->activeSelf());
    for (GUI_CrossPromotion* slot : slots) {
        if (slot->promoLocation == GUI_CrossPromotion::PromoLocation::PROMO_MENU) {
            ASSERT_TRUE(click(slot->entity(), CrossPromotionButton::Action::SHOW_PROMO));
            ASSERT_TRUE(click(slot->entity(), CrossPromotionButton::Action::SHOW_MORE_GAMES));
            EXPECT_FALSE(slot->pnPromo->activeSelf()) << "followed";
        }
    }
    // Three addresses from four clicks, in click order: the close opens nothing.
    ASSERT_EQ(opener->opened.size(), 3u);
    EXPECT_EQ(opener->opened[0], "market://details?id=com.drivesim.variant3");
    EXPECT_EQ(opener->opened[1], promotion->configuration()->GetURLOfPromo(Config_CrossPromotion::Promo::Promo1));
    // The space in the publisher's name is escaped as %20.
    EXPECT_EQ(opener->opened[2], "market://search?q=pub:drivesim%20games");
}

}  // namespace
