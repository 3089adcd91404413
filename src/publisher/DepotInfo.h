#pragma once
// The build's cloud identity, kept in the scene encrypted and cut into three pieces on three
// holder objects (`CarMixer`), with the password on a fourth (`TruckInfo`). `Decrypt` puts the
// pieces back together when the remote configuration needs the identity; `Encrypt` makes the
// pieces (the `drivesim depot encrypt` command prints them for the scene file).
//
// This hides the value from a plain look at the scene; it does not protect it from anyone who
// has the build, which holds the password and the salt too. Nothing secret may depend on it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/engine/Result.h"
#include "platform/services/ProtectedString.h"

/// One piece of the encrypted identity. In scene files `carName` is padded base64 text.
class CarMixer : public engine::Component {
public:
    std::vector<std::uint8_t> carName;
    /// The most bytes a piece may hold: the identity is a short text.
    static constexpr std::size_t kMaxPieceBytes = 4096;
    static void describe(engine::ComponentType<CarMixer>& type);
};

/// The password, obfuscated while in memory. Not a scene value: when the scene leaves it empty,
/// it is taken from the build's settings (`DepotSettings`, provided to the engine) on creation.
class TruckInfo : public engine::Component {
public:
    services::ProtectedString truckName;
    void onCreate() override;
};

class DepotInfo : public engine::Component {
public:
    using Bytes = std::vector<std::uint8_t>;

    engine::Ref<engine::Entity> coche1, coche2, coche3;  ///< each with a CarMixer, in this order
    engine::Ref<engine::Entity> truck1;                  ///< with the TruckInfo (on it or a child)
    int split = 0;                                       ///< length of the first two pieces
    int lenght = 0;                                      ///< length of the whole cipher text

    /// Encrypts `text` with the password and stores the three pieces in the holders, recording
    /// `split` and `lenght`. An error (and no change) for a missing holder, password or salt.
    engine::Result<void> Encrypt(std::string_view text);
    /// Joins the pieces and decrypts them. An error, naming what is wrong but never the password
    /// or any text, for a missing holder or password, pieces that disagree with the recorded
    /// lengths, a wrong password or damaged bytes.
    engine::Result<std::string> Decrypt() const;

    /// The three pieces of a cipher text of n bytes: s = n / 3, then s, s and s + n mod 3 bytes.
    struct Pieces {
        Bytes first, second, third;
        int split = 0;
        int lenght = 0;
    };
    static Pieces Split(const Bytes& cipher);
    /// The text the pieces hold, under `password` and the build's salt. `split` and `lenght` are
    /// the recorded lengths, checked against the pieces.
    static engine::Result<std::string> DecryptPieces(const Pieces& pieces, std::string_view password);

    static void describe(engine::ComponentType<DepotInfo>& type);

private:
    CarMixer* holder(const engine::Ref<engine::Entity>& object) const;
    TruckInfo* passwordHolder() const;
};
