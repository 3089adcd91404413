#pragma once
// Reference data of the game's variants: one record per build of the same code base (title,
// package, player vehicle, starting zone and start position, and the accounts it uses). No
// operation of the running game reads it; the run-time settings of the components that use each
// kind of value (Config_ScenarioLoader.spawnZone, Config_CarLoader's start point, the ad, cloud
// storage and analytics settings) are what a build copies a row into.
//
// The numeric values are part of the table below. The text values (titles, package names,
// account ids, tokens and the storage key) are the accounts of a concrete publication: they are
// not in the source code but supplied with the build, in content/variants.json, and the storage
// key only from the environment (DRIVESIM_AMAZON_S3_KEY).

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/Result.h"
#include "scenario/Config_ScenarioLoader.h"

class MultigameResources : public engine::Component {
public:
    enum class Environment { City = 0, Forest = 1 };
    using Zones = Config_ScenarioLoader::Zones;

    struct GameInfo {
        GameInfo(std::string amazonS3Key, std::string gameName, std::string bundleId, int carId, Zones startingZone,
                 glm::vec3 spawnPosition, glm::vec3 spawnRotation, std::string admobInterstitial, std::string admobBanner,
                 std::string fyberAppId, std::string fyberSecurityToken, std::string s3Identity, std::string s3Bucket,
                 std::string analyticsId, Environment environment);
        std::string amazonS3Key;
        std::string gameName;
        std::string bundleId;
        int carId;
        Zones startingZone;
        glm::vec3 spawnPosition;  ///< world position of the car at the start
        glm::vec3 spawnRotation;  ///< Euler angles in degrees; only y is ever non-zero
        std::string admobInterstitial;
        std::string admobBanner;
        std::string fyberAppId;          ///< five digits, or "-" without an account
        std::string fyberSecurityToken;  ///< 32 hex digits, or "-" without an account
        std::string s3Identity;
        std::string s3Bucket;
        std::string analyticsId;
        Environment environment;
    };

    /// The texts of one row, as a build supplies them.
    struct RowTexts {
        std::string gameName, bundleId, admobInterstitial, admobBanner, fyberAppId, fyberSecurityToken, s3Identity,
            s3Bucket, analyticsId;
    };

    /// Absent until InitializeArray has run; then element i − 1 holds row i.
    static inline std::optional<std::vector<GameInfo>> gamesArray;

    /// The build's texts, in the content folder.
    static constexpr const char* kVariantTextsFile = "variants.json";

    /// Builds gamesArray from the numeric table and the build's texts, replacing any earlier one.
    /// The texts are read from the running engine's content folder (kVariantTextsFile); a file
    /// that cannot be read is logged as an error and the rows keep the texts they had.
    static void InitializeArray();
    /// Reads the build's texts of the 13 rows (content/variants.json); rows it lacks keep the texts
    /// they had (empty at first). A file over 1 MiB or nested past the content depth cap, a row
    /// that is not an object or a field that is not a text is an error naming the file, and changes
    /// no row.
    static engine::Result<void> LoadRowTexts(const std::filesystem::path& file);
    /// The storage key text: DRIVESIM_AMAZON_S3_KEY, empty when unset.
    static std::string AmazonS3Key();

    static inline Zones startingZone_1 = Zones::City_B;
    static inline Zones startingZone_2 = Zones::City_A;
    static inline Zones startingZone_3 = Zones::City_B;
    static inline Zones startingZone_4 = Zones::Forest;
    static inline Zones startingZone_5 = Zones::City_A;
    static inline Zones startingZone_6 = Zones::City_A;
    static inline Zones startingZone_7 = Zones::Forest;
    static inline Zones startingZone_8 = Zones::City_A;
    static inline Zones startingZone_9 = Zones::Forest;
    static inline Zones startingZone_10 = Zones::Forest;
    static inline Zones startingZone_11 = Zones::Forest;
    static inline Zones startingZone_12 = Zones::City_B;
    static inline Zones startingZone_13 = Zones::City_B;
    static inline glm::vec3 SPAWN_POSITION_GAME_1{27.21f, -0.16f, 525.11f};
    static inline glm::vec3 SPAWN_POSITION_GAME_2{59.42f, 0.11f, 56.01f};
    static inline glm::vec3 SPAWN_POSITION_GAME_3{-68.57f, 0.31f, 649.65f};
    static inline glm::vec3 SPAWN_POSITION_GAME_4{-645.72f, 17.8f, 680.54f};
    static inline glm::vec3 SPAWN_POSITION_GAME_5{-97.36f, -0.2019f, 51.76f};
    static inline glm::vec3 SPAWN_POSITION_GAME_6{54.8314f, -0.1958f, -43.2279f};
    static inline glm::vec3 SPAWN_POSITION_GAME_7{-185.98f, 0.13f, 23.42f};
    static inline glm::vec3 SPAWN_POSITION_GAME_8{-64.69f, -0.01f, -6.9107f};
    static inline glm::vec3 SPAWN_POSITION_GAME_9{-690.7944f, 18.1f, 558.9909f};
    static inline glm::vec3 SPAWN_POSITION_GAME_10{-140.4354f, 10.81f, 265.5549f};
    static inline glm::vec3 SPAWN_POSITION_GAME_11{-299.907f, 29.8687f, 487.8087f};
    static inline glm::vec3 SPAWN_POSITION_GAME_12{96.6933f, -0.2f, 466.54f};
    static inline glm::vec3 SPAWN_POSITION_GAME_13{-83.5173f, -0.09751f, 459.8875f};
    static inline glm::vec3 SPAWN_ROTATION_GAME_1{0.0f, -143.138f, 0.0f};
    static inline glm::vec3 SPAWN_ROTATION_GAME_2{0.0f, -90.0f, 0.0f};
    static inline glm::vec3 SPAWN_ROTATION_GAME_3{0.0f, -78.6286f, 0.0f};
    static inline glm::vec3 SPAWN_ROTATION_GAME_4{0.0f, -124.28f, 0.0f};
    static inline glm::vec3 SPAWN_ROTATION_GAME_5{0.0f, 91.7086f, 0.0f};
    static inline glm::vec3 SPAWN_ROTATION_GAME_6{0.0f, 0.0f, 0.0f};
    static inline glm::vec3 SPAWN_ROTATION_GAME_7{0.0f, 0.0f, 0.0f};
    static inline glm::vec3 SPAWN_ROTATION_GAME_8{0.0f, 87.4143f, 0.0f};
    static inline glm::vec3 SPAWN_ROTATION_GAME_9{0.0f, 27.8553f, 0.0f};
    static inline glm::vec3 SPAWN_ROTATION_GAME_10{0.0f, 0.0f, 0.0f};
    static inline glm::vec3 SPAWN_ROTATION_GAME_11{0.0f, 113.4163f, 0.0f};
    static inline glm::vec3 SPAWN_ROTATION_GAME_12{0.0f, -91.6554f, 0.0f};
    static inline glm::vec3 SPAWN_ROTATION_GAME_13{0.0f, 73.1699f, 0.0f};
    static constexpr int CAR_ID_1 = 1;
    static constexpr int CAR_ID_2 = 2;
    static constexpr int CAR_ID_3 = 3;
    static constexpr int CAR_ID_4 = 4;
    static constexpr int CAR_ID_5 = 5;
    static constexpr int CAR_ID_6 = 6;
    static constexpr int CAR_ID_7 = 7;
    static constexpr int CAR_ID_8 = 8;
    static constexpr int CAR_ID_9 = 9;
    static constexpr int CAR_ID_10 = 10;
    static constexpr int CAR_ID_11 = 11;
    static constexpr int CAR_ID_12 = 12;
    static constexpr int CAR_ID_13 = 13;
    static constexpr Environment ENVIRONMENT_GAME_1 = Environment::City;
    static constexpr Environment ENVIRONMENT_GAME_2 = Environment::City;
    static constexpr Environment ENVIRONMENT_GAME_3 = Environment::City;
    static constexpr Environment ENVIRONMENT_GAME_4 = Environment::Forest;
    static constexpr Environment ENVIRONMENT_GAME_5 = Environment::City;
    static constexpr Environment ENVIRONMENT_GAME_6 = Environment::City;
    static constexpr Environment ENVIRONMENT_GAME_7 = Environment::Forest;
    static constexpr Environment ENVIRONMENT_GAME_8 = Environment::City;
    static constexpr Environment ENVIRONMENT_GAME_9 = Environment::City;
    static constexpr Environment ENVIRONMENT_GAME_10 = Environment::City;
    static constexpr Environment ENVIRONMENT_GAME_11 = Environment::Forest;
    static constexpr Environment ENVIRONMENT_GAME_12 = Environment::City;
    static constexpr Environment ENVIRONMENT_GAME_13 = Environment::City;

private:
    static inline std::array<RowTexts, 13> texts_{};
};
