/*
 * Starts an engine on a data directory of its own for each test and assembles the managers by hand
 * around recorders for object reads and opened URLs. SetUp() clears the directory and calls
 * boot(), which provides the services first, then adds the components, and ends by encrypting the
 * pool id. A test adds the remote manager itself through remoteManager(), so it can change stored
 * values, the depot or the store before the first frame. The engine owns the components; the raw
 * pointers here only reach them.
 */
#pragma once
// The persistent managers of the remote configuration and the promotion, as the start-up scene
// has them, on a real engine with open stores, a recording object store and a recording URL
// opener. The depot holds a known identity-pool id.

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "ads/Data_Ads.h"
#include "platform/engine/Application.h"
#include "platform/services/ObjectStorage.h"
#include "platform/services/Stores.h"
#include "publisher/DepotInfo.h"
#include "publisher/Encryptation.h"
#include "remote/Config_CrossPromotion.h"
#include "remote/Config_RemoteConfiguration.h"
#include "remote/Data_CrossPromotion.h"
#include "remote/FirebaseRemoteConfigManager.h"
#include "remote/Manager_CrossPromotion.h"
#include "remote/Manager_RemoteConfiguration.h"
#include "support/EngineFixture.h"

class RemoteFixture : public EngineFixture {
protected:
    static constexpr const char* kPool = "eu-west-1:0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9";

    void SetUp() override {
        // The process id and the test's name keep tests that run in parallel out of each other's
        // stores.
        dataDir = std::filesystem::temp_directory_path() /
                  ("drivesim-remote-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dataDir);
        EngineFixture::SetUp();
        boot();
    }
    void TearDown() override {
        // The engine goes down before its directory is deleted, as the stores keep their data
        // there.
        EngineFixture::TearDown();
        std::filesystem::remove_all(dataDir);
    }
    /// Stores, services and the managers object; `start` false leaves the managers to start later.
    void boot() {
        auto stores = services::Stores::open({dataDir, std::nullopt});
        // A failed ASSERT here leaves only boot(), not the test that called it.
        ASSERT_TRUE(stores) << stores.error().message;
        // The raw pointer is taken before the move below empties the result; from then on the
        // engine holds the stores.
        stores_ = stores->get();
        engine().provide(std::shared_ptr<services::Stores>(std::move(*stores)));
        storage = std::make_shared<services::RecordingObjectStorage>();
        engine().provide<services::ObjectStorage>(storage);
        opener = std::make_shared<engine::RecordingUrlOpener>();
        engine().application().setUrlOpener(opener);
        auto settings = std::make_shared<CrossPromotionSettings>();
        settings->publisher = "drivesim games";
        const char* sprites[] = {"promo_city_day", "promo_city_night", "promo_forest", "promo_forest_dusk", "promo_truck", "promo_circuit"};
        int i = 0;
        for (auto promo : Config_CrossPromotion::kPromos) {
            // Neighbouring promotions share a title: i / 2 turns 0 and 1 into 0, and 2 and 3 into
            // 1. The sprite list must have an entry for each of kPromos.
            settings->rows[promo] = {"com.example.title" + std::to_string(i / 2), sprites[i]};
            ++i;
        }
        engine().provide(settings);

        managers = engine().createEntity("Managers");
        promoConfig = managers->addComponent<Config_CrossPromotion>();
        promoData = managers->addComponent<Data_CrossPromotion>();
        promotion = managers->addComponent<Manager_CrossPromotion>();
        ads = managers->addComponent<Data_Ads>();
        config = managers->addComponent<Config_RemoteConfiguration>();
        config->BUCKET_NAME.set("drivesim-config");
        // The depot, with the pool id encrypted under a test password.
        ASSERT_TRUE(Encryptation::UseSalt(std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
        engine::Entity* depotObject = engine().createEntity("Depot", &managers->transform());
        depot = depotObject->addComponent<DepotInfo>();
        engine::Entity* holders[4];
        for (int h = 0; h < 4; ++h) holders[h] = engine().createEntity("Holder" + std::to_string(h), &depotObject->transform());
        for (int h = 0; h < 3; ++h) holders[h]->addComponent<CarMixer>();
        // The fourth holder carries the password, which the depot reaches through truck1, so both
        // must be in place before Encrypt().
        holders[3]->addComponent<TruckInfo>()->truckName.set("test password");
        depot->coche1 = holders[0];
        depot->coche2 = holders[1];
        depot->coche3 = holders[2];
        depot->truck1 = holders[3];
        ASSERT_TRUE(depot->Encrypt(kPool));
    }
    /// Adds the remote-configuration manager (it starts on the next frame) with a fixed clock.
    Manager_RemoteConfiguration& remoteManager() {
        remote = managers->addComponent<Manager_RemoteConfiguration>();
        // The lambda reads `now` at each call, so a test can move the clock later. It is set
        // before the next frame, when the manager starts.
        remote->clock = [this] { return now; };
        return *remote;
    }
    services::KeyValueStore& store() { return stores_->protectedPrefs(); }
    /// A result with the object's bytes.
    static services::ObjectReadResult file(const std::string& text) {
        services::ObjectReadResult r;
        r.hasResponse = true;
        r.content = text;
        r.status = 200;
        return r;
    }
    static services::ObjectReadResult failure(const std::string& why) {
        // hasResponse keeps its default here; the error text is what ends up in the log.
        services::ObjectReadResult r;
        r.error = why;
        return r;
    }

    std::filesystem::path dataDir;
    services::Stores* stores_ = nullptr;
    std::shared_ptr<services::RecordingObjectStorage> storage;
    std::shared_ptr<engine::RecordingUrlOpener> opener;
    engine::Entity* managers = nullptr;
    Config_CrossPromotion* promoConfig = nullptr;
    Data_CrossPromotion* promoData = nullptr;
    Manager_CrossPromotion* promotion = nullptr;
    Data_Ads* ads = nullptr;
    Config_RemoteConfiguration* config = nullptr;
    DepotInfo* depot = nullptr;
    Manager_RemoteConfiguration* remote = nullptr;
    // A fixed wall clock. Advancing it does not advance frame time, which frames() does.
    std::chrono::system_clock::time_point now = std::chrono::sys_days{std::chrono::year{2026} / 12 / 26} + std::chrono::hours(4);
};
