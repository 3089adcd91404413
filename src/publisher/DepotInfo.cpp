/*
 * Turns a short text into three cipher pieces held on scene objects, and back again. Encrypt looks
 * up the holders and the password, runs the cipher, cuts the result with Split and stores pieces
 * and lengths. Decrypt gathers the same values and hands them to DecryptPieces, which compares the
 * lengths before any cipher work. The salt is Encryptation's shared setting, so UseSalt must have
 * run before either direction can work.
 */
#include "publisher/DepotInfo.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Entity.h"
#include "platform/engine/Utf8.h"
#include "platform/services/Crypto.h"
#include "publisher/DepotSettings.h"
#include "publisher/Encryptation.h"

namespace {

// Both the check and the setter of carName go through here, so a text that passes the check
// decodes the same way when it is stored.
engine::Result<std::vector<std::uint8_t>> decodePiece(const engine::Json& j) {
    if (!j.is_string()) return engine::makeError("expected padded base64 text");
    const std::string& text = j.get_ref<const std::string&>();
    // Four characters carry three bytes, rounded up to a whole group: 4096 bytes give (4096 + 2) /
    // 3 * 4 = 5464 characters. The test comes first so that an oversized text is refused without
    // being decoded.
    if (text.size() > (CarMixer::kMaxPieceBytes + 2) / 3 * 4) {
        return engine::makeError("a piece is longer than " + std::to_string(CarMixer::kMaxPieceBytes) + " bytes");
    }
    std::optional<services::crypto::Bytes> bytes = services::crypto::base64Decode(text);
    if (!bytes) return engine::makeError("not padded base64 text (A-Z a-z 0-9 + /, '=' only at the end)");
    return std::move(*bytes);
}

}  // namespace

void CarMixer::describe(engine::ComponentType<CarMixer>& type) {
    type.property<std::string>("carName", [](CarMixer& c, const std::string& text) {
            auto bytes = decodePiece(engine::Json(text));
            if (bytes) c.carName = std::move(*bytes);  // checked before, while the file was read
        })
        .check([](const engine::Json& fields, engine::ValidateContext&) -> engine::Result<void> {
            // A CarMixer without the field is accepted and keeps an empty piece, the state before
            // Encrypt has filled it.
            if (!fields.contains("carName")) return {};
            if (auto bytes = decodePiece(fields["carName"]); !bytes) return engine::makeError("carName: " + bytes.error().message);
            return {};
        });
}

void TruckInfo::onCreate() {
    if (!truckName.empty()) return;
    // Without the service the password stays empty, which Encrypt and Decrypt then report as an
    // error.
    if (const DepotSettings* settings = engine().service<DepotSettings>()) truckName = settings->password;
}

CarMixer* DepotInfo::holder(const engine::Ref<engine::Entity>& object) const {
    engine::Entity* e = object.get();
    return e ? e->getComponent<CarMixer>() : nullptr;
}

TruckInfo* DepotInfo::passwordHolder() const {
    engine::Entity* e = truck1.get();
    return e ? e->getComponentInChildren<TruckInfo>() : nullptr;
}

// The remainder goes to the third piece, so nothing is padded or lost: 32 bytes give s = 10 and
// pieces of 10, 10 and 12, with split 10 and lenght 32.
DepotInfo::Pieces DepotInfo::Split(const Bytes& cipher) {
    const std::size_t n = cipher.size();
    const std::size_t s = n / 3;
    Pieces p;
    p.first.assign(cipher.begin(), cipher.begin() + static_cast<std::ptrdiff_t>(s));
    p.second.assign(cipher.begin() + static_cast<std::ptrdiff_t>(s), cipher.begin() + static_cast<std::ptrdiff_t>(2 * s));
    p.third.assign(cipher.begin() + static_cast<std::ptrdiff_t>(2 * s), cipher.end());
    p.split = static_cast<int>(s);
    p.lenght = static_cast<int>(n);
    return p;
}

engine::Result<std::string> DepotInfo::DecryptPieces(const Pieces& pieces, std::string_view password) {
    if (password.empty()) return engine::makeError("no password is set for this build (TruckInfo, or DRIVESIM_DEPOT_PASSWORD)");
    const std::size_t total = pieces.first.size() + pieces.second.size() + pieces.third.size();
    // Has to precede the length test: empty pieces with the default split and lenght of 0 would
    // agree with each other and pass it.
    if (total == 0) return engine::makeError("the pieces are empty: nothing was encrypted for this build");
    // The third piece needs no test of its own, since lenght 32 and split 10 leave 12 for it. A
    // negative recorded length turns into a huge unsigned number and so matches no piece.
    if (total != static_cast<std::size_t>(pieces.lenght) || pieces.first.size() != static_cast<std::size_t>(pieces.split) ||
        pieces.second.size() != static_cast<std::size_t>(pieces.split)) {
        return engine::makeError("the pieces hold " + std::to_string(pieces.first.size()) + "/" +
                                 std::to_string(pieces.second.size()) + "/" + std::to_string(pieces.third.size()) +
                                 " bytes, but split " + std::to_string(pieces.split) + " and lenght " +
                                 std::to_string(pieces.lenght) + " were recorded: a piece is damaged");
    }
    // The order must mirror Split. The first two pieces have equal length, so swapping them would
    // get past the test above and spoil the decrypted bytes.
    Bytes joined;
    joined.reserve(total);
    joined.insert(joined.end(), pieces.first.begin(), pieces.first.end());
    joined.insert(joined.end(), pieces.second.begin(), pieces.second.end());
    joined.insert(joined.end(), pieces.third.begin(), pieces.third.end());
    auto plain = Encryptation::AES_Decrypt(joined, Encryptation::GetBytes(password));
    if (!plain) return engine::makeError("the pieces do not decrypt: " + plain.error().message);
    std::string text = Encryptation::GetString(*plain);
    services::crypto::wipe(plain->data(), plain->size());
    // A wrong password passes the padding check about once in 256 tries; its bytes are noise.
    if (engine::firstInvalidUtf8(text) != std::string_view::npos) {
        services::crypto::wipe(text.data(), text.size());
        return engine::makeError("the pieces do not decrypt to UTF-8 text (a wrong password or salt, or damaged bytes)");
    }
    return text;
}

engine::Result<void> DepotInfo::Encrypt(std::string_view text) {
    CarMixer* pieces[] = {holder(coche1), holder(coche2), holder(coche3)};
    const char* names[] = {"coche1", "coche2", "coche3"};
    // Every lookup and the encryption itself come before the first write, so an early return
    // leaves the stored pieces and lengths matching each other.
    for (int i = 0; i < 3; ++i) {
        if (!pieces[i]) return engine::makeError(std::string("DepotInfo: ") + names[i] + " has no CarMixer");
    }
    TruckInfo* truck = passwordHolder();
    if (!truck) return engine::makeError("DepotInfo: truck1 has no TruckInfo");
    const std::string password = truck->truckName.get();
    if (password.empty()) return engine::makeError("no password is set for this build (TruckInfo, or DRIVESIM_DEPOT_PASSWORD)");
    auto cipher = Encryptation::AES_Encrypt(Encryptation::GetBytes(text), Encryptation::GetBytes(password));
    if (!cipher) return cipher.error();
    Pieces made = Split(*cipher);
    pieces[0]->carName = std::move(made.first);
    pieces[1]->carName = std::move(made.second);
    pieces[2]->carName = std::move(made.third);
    split = made.split;
    lenght = made.lenght;
    return {};
}

engine::Result<std::string> DepotInfo::Decrypt() const {
    const CarMixer* pieces[] = {holder(coche1), holder(coche2), holder(coche3)};
    const char* names[] = {"coche1", "coche2", "coche3"};
    for (int i = 0; i < 3; ++i) {
        if (!pieces[i]) return engine::makeError(std::string("DepotInfo: ") + names[i] + " has no CarMixer");
    }
    const TruckInfo* truck = passwordHolder();
    if (!truck) return engine::makeError("DepotInfo: truck1 has no TruckInfo");
    Pieces joined{pieces[0]->carName, pieces[1]->carName, pieces[2]->carName, split, lenght};
    // get() hands out a readable copy, which is wiped as soon as DecryptPieces returns, whether it
    // succeeded or not.
    std::string password = truck->truckName.get();
    auto text = DecryptPieces(joined, password);
    services::crypto::wipe(password.data(), password.size());
    return text;
}

void DepotInfo::describe(engine::ComponentType<DepotInfo>& type) {
    type.field("coche1", &DepotInfo::coche1)
        .field("coche2", &DepotInfo::coche2)
        .field("coche3", &DepotInfo::coche3)
        .field("truck1", &DepotInfo::truck1)
        .field("split", &DepotInfo::split)
        .field("lenght", &DepotInfo::lenght);
}
