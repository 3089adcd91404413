#pragma once
// The build's settings for its encrypted scene values: the salt of `Encryptation` and the
// password that `TruckInfo` holds. Both come with the build, never from the source code: the
// "depot" object of content/variants.json,
//
//   "depot": {"salt": "16 hex digits", "password": "text"}
//
// and the password may instead come from the environment, DRIVESIM_DEPOT_PASSWORD (which wins),
// so that a build machine need not write it into a file. A checkout holds no password.

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/engine/Result.h"
#include "platform/services/ProtectedString.h"

struct DepotSettings {
    static constexpr const char* kPasswordVariable = "DRIVESIM_DEPOT_PASSWORD";
    /// The longest password text read (bytes).
    static constexpr std::size_t kMaxPasswordBytes = 1024;

    std::optional<std::vector<std::uint8_t>> salt;  ///< absent when the file gives none
    services::ProtectedString password;             ///< empty when neither place gives one

    /// Reads the settings from a variants file (bounded, as the variant table reads it). A file
    /// without a "depot" object gives no salt; a "depot" that is not an object, a salt that is
    /// not 16 hex digits or a password that is not a text (or is over the cap) is an error naming
    /// the file and the key, never the value. The environment's password applies in every case
    /// the file is readable.
    static engine::Result<DepotSettings> Load(const std::filesystem::path& variantsFile);
    /// Decodes a salt setting: exactly 16 hex digits (either case).
    static std::optional<std::vector<std::uint8_t>> ParseSalt(std::string_view hex);
};
