/*
 * Builds the table of the 13 game variants by joining two sources: the numeric values fixed in the
 * class and the texts read from a JSON file. InitializeArray first lets LoadRowTexts refresh the
 * shared texts_, then combines each row with the storage key from AmazonS3Key and puts the result
 * in gamesArray. Because texts_ outlives the call, a failed read or a shorter file leaves the
 * texts an earlier read stored. Rows count from 1 in the car ids and error messages, but from 0 in
 * the arrays.
 */
#include "scenario/MultigameResources.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/JsonFile.h"
#include "platform/engine/Log.h"

// Takes the texts by value and moves them into the members, so a temporary costs no extra copy.
// Many neighbouring parameters are strings, so the compiler does not notice two swapped arguments:
// callers must keep exactly this order.
MultigameResources::GameInfo::GameInfo(std::string amazonS3Key_, std::string gameName_, std::string bundleId_, int carId_,
                                       Zones startingZone_, glm::vec3 spawnPosition_, glm::vec3 spawnRotation_,
                                       std::string admobInterstitial_, std::string admobBanner_, std::string fyberAppId_,
                                       std::string fyberSecurityToken_, std::string s3Identity_, std::string s3Bucket_,
                                       std::string analyticsId_, Environment environment_)
    : amazonS3Key(std::move(amazonS3Key_)),
      gameName(std::move(gameName_)),
      bundleId(std::move(bundleId_)),
      carId(carId_),
      startingZone(startingZone_),
      spawnPosition(spawnPosition_),
      spawnRotation(spawnRotation_),
      admobInterstitial(std::move(admobInterstitial_)),
      admobBanner(std::move(admobBanner_)),
      fyberAppId(std::move(fyberAppId_)),
      fyberSecurityToken(std::move(fyberSecurityToken_)),
      s3Identity(std::move(s3Identity_)),
      s3Bucket(std::move(s3Bucket_)),
      analyticsId(std::move(analyticsId_)),
      environment(environment_) {}

// getenv returns null for an unset variable, and building a std::string from null is undefined, so
// that case is turned into an empty text.
std::string MultigameResources::AmazonS3Key() {
    const char* key = std::getenv("DRIVESIM_AMAZON_S3_KEY");
    return key ? std::string(key) : std::string();
}

engine::Result<void> MultigameResources::LoadRowTexts(const std::filesystem::path& file) {
    const std::string name = file.string();
    // The texts of 13 rows are a few kilobytes: a file far beyond is not the build's texts.
    auto bytes = engine::readContentFile(file, "variant texts", std::size_t{1} << 20);
    if (!bytes) return engine::makeError(bytes.error());
    auto parsed = engine::parseJsonText(*bytes, name);
    if (!parsed) return engine::makeError(parsed.error());
    const nlohmann::json& doc = *parsed;
    // The contains test must come before the subscript: on a const json object, operator[] with a
    // missing key is undefined behaviour.
    if (!doc.is_object() || !doc.contains("rows") || !doc["rows"].is_array()) {
        return engine::makeError(name + ": expected {\"rows\": [{...}, ...]}");
    }
    // All or nothing: a file with one bad row changes no row.
    std::array<RowTexts, 13> texts = texts_;
    const auto& rows = doc["rows"];
    // Stops at the shorter of file and table: with 5 rows, elements 5 to 12 keep their copied
    // texts; with 15, the last two are neither read nor checked.
    for (std::size_t i = 0; i < rows.size() && i < texts.size(); ++i) {
        const auto& r = rows[i];
        const std::string where = name + ": row " + std::to_string(i + 1);
        if (!r.is_object()) return engine::makeError(where + " is not an object");
        // Starts empty rather than from the old texts, so a key missing from a row that is present
        // clears that text.
        RowTexts t;
        std::string problem;
        // The lambda cannot return from the outer function, so it notes the first field of a wrong
        // type in problem, which is tested once the fields are read.
        auto read = [&](const char* key, std::string& into) {
            const auto it = r.find(key);
            if (it == r.end()) return;
            if (it->is_string()) {
                into = it->get<std::string>();
            } else if (problem.empty()) {
                problem = where + ": " + key + " is not a text";
            }
        };
        read("gameName", t.gameName);
        read("bundleId", t.bundleId);
        read("admobInterstitial", t.admobInterstitial);
        read("admobBanner", t.admobBanner);
        read("fyberAppId", t.fyberAppId);
        read("fyberSecurityToken", t.fyberSecurityToken);
        read("s3Identity", t.s3Identity);
        read("s3Bucket", t.s3Bucket);
        read("analyticsId", t.analyticsId);
        if (!problem.empty()) return engine::makeError(problem);
        texts[i] = std::move(t);
    }
    texts_ = std::move(texts);
    return {};
}

void MultigameResources::InitializeArray() {
    // The texts come with the build, in the content folder of the running engine.
    if (engine::Engine* running = engine::Engine::current()) {
        auto loaded = LoadRowTexts(running->contentRoot() / kVariantTextsFile);
        if (!loaded) engine::logError(loaded.error().message);
    }
    const std::string key = AmazonS3Key();
    // i is the row number counted from 1, so row 13 takes texts_[12]; it also becomes the record's
    // carId.
    auto row = [&](int i, Zones zone, glm::vec3 position, glm::vec3 rotation, Environment environment) {
        const RowTexts& t = texts_[static_cast<std::size_t>(i - 1)];
        return GameInfo(key, t.gameName, t.bundleId, i, zone, position, rotation, t.admobInterstitial, t.admobBanner,
                        t.fyberAppId, t.fyberSecurityToken, t.s3Identity, t.s3Bucket, t.analyticsId, environment);
    };
    std::vector<GameInfo> games;
    games.reserve(13);
    // The push order sets the position in gamesArray while the first argument selects the texts,
    // so both must run from 1 to 13 together.
    games.push_back(row(CAR_ID_1, startingZone_1, SPAWN_POSITION_GAME_1, SPAWN_ROTATION_GAME_1, ENVIRONMENT_GAME_1));
    games.push_back(row(CAR_ID_2, startingZone_2, SPAWN_POSITION_GAME_2, SPAWN_ROTATION_GAME_2, ENVIRONMENT_GAME_2));
    games.push_back(row(CAR_ID_3, startingZone_3, SPAWN_POSITION_GAME_3, SPAWN_ROTATION_GAME_3, ENVIRONMENT_GAME_3));
    games.push_back(row(CAR_ID_4, startingZone_4, SPAWN_POSITION_GAME_4, SPAWN_ROTATION_GAME_4, ENVIRONMENT_GAME_4));
    games.push_back(row(CAR_ID_5, startingZone_5, SPAWN_POSITION_GAME_5, SPAWN_ROTATION_GAME_5, ENVIRONMENT_GAME_5));
    games.push_back(row(CAR_ID_6, startingZone_6, SPAWN_POSITION_GAME_6, SPAWN_ROTATION_GAME_6, ENVIRONMENT_GAME_6));
    games.push_back(row(CAR_ID_7, startingZone_7, SPAWN_POSITION_GAME_7, SPAWN_ROTATION_GAME_7, ENVIRONMENT_GAME_7));
    games.push_back(row(CAR_ID_8, startingZone_8, SPAWN_POSITION_GAME_8, SPAWN_ROTATION_GAME_8, ENVIRONMENT_GAME_8));
    games.push_back(row(CAR_ID_9, startingZone_9, SPAWN_POSITION_GAME_9, SPAWN_ROTATION_GAME_9, ENVIRONMENT_GAME_9));
    games.push_back(row(CAR_ID_10, startingZone_10, SPAWN_POSITION_GAME_10, SPAWN_ROTATION_GAME_10, ENVIRONMENT_GAME_10));
    games.push_back(row(CAR_ID_11, startingZone_11, SPAWN_POSITION_GAME_11, SPAWN_ROTATION_GAME_11, ENVIRONMENT_GAME_11));
    games.push_back(row(CAR_ID_12, startingZone_12, SPAWN_POSITION_GAME_12, SPAWN_ROTATION_GAME_12, ENVIRONMENT_GAME_12));
    games.push_back(row(CAR_ID_13, startingZone_13, SPAWN_POSITION_GAME_13, SPAWN_ROTATION_GAME_13, ENVIRONMENT_GAME_13));
    // Replaces the whole table in one step, so a repeated call does not append a second set of
    // rows.
    gamesArray = std::move(games);
}
