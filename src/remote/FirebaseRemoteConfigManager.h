#pragma once
// The remote JSON: one text ("ConfigJSON") that carries the two promotion slots, the ad-timing
// values of Data_Ads and one promoted link with its image, description and display flags (read
// by the promotion pop-up). The component keeps a default copy set in the scene; no service
// fetches the parameter in this build, so nothing applies it unless a caller runs ParseJSON.
//
// Every value of the first record is a JSON string converted on its own: a failure logs
// "Error al parsear el parametro " + key and the reason, and takes the key's failure value;
// the rest is still applied.

#include <string>
#include <vector>

#include "core/Event.h"
#include "platform/engine/Component.h"

struct FirebaseData {
    std::string crosspromo_link;
    int crosspromo_image_id = 0;
    std::string crosspromo_description;
    bool crosspromo_enabled = false;
    bool crosspromo_constantly_show = false;
};

struct FirebaseDataCollection {
    std::vector<FirebaseData> configure_info;
};

struct SimusConfig {
    std::string promo_pause, promo_menu, delay_regular_ads, delay_action_phase_ads, mediation_consecutive_ads,
        admob_consecutive_ads, mediation_is_first, crosspromo_link, crosspromo_image_id, crosspromo_description,
        crosspromo_enabled, crosspromo_constantly_show;
};

struct RemoteConfigData {
    std::vector<SimusConfig> simu_configure_info;
};

class FirebaseRemoteConfigManager : public engine::Component {
public:
    /// The largest "ConfigJSON" text read, and its deepest nesting: the format nests three deep.
    static constexpr std::size_t kMaxJsonBytes = 64 * 1024;
    static constexpr int kMaxJsonDepth = 16;
    static constexpr const char* kParameterName = "ConfigJSON";

    std::string defaultEconomyJSON;  ///< set in the scene
    std::string defaultJSON;         ///< set in the scene; not read
    bool firebaseInitFail = false;
    bool firebaseInitSuccess = false;
    FirebaseDataCollection remoteDataCollection;
    /// The default-value set handed to the remote-config service (none in this build).
    std::vector<std::pair<std::string, std::string>> defaults;

    /// Raised after ParseJSON applied a record, with a copy of fetchedData.
    static Event<FirebaseData>& OnRemoteFileRead();
    /// The promoted-link data last applied (shared by the whole run).
    static FirebaseData& fetchedData();

    void onCreate() override;
    void Init();
    void GetFirebaseConfig();
    void CheckFirebaseStatus() {}
    /// Applies defaultEconomyJSON.
    void ParseJSON();

    /// Reads the text into a record: an error for a text over the cap, nested too deep, not JSON,
    /// or not of the format's shape (a key of a record that is not a string counts as absent).
    static bool ReadRemoteConfigData(const std::string& text, RemoteConfigData& out, std::string& reason);

    static void describe(engine::ComponentType<FirebaseRemoteConfigManager>& type);

private:
    engine::FrameTask SendRemoteConfigStatusEvent();
    engine::FrameTask SetFirebaseValues();
};
