/*
 * Implements the depot subcommand: it encrypts a text into three base64 pieces for the scene's
 * fields, or gathers those pieces from a scene file and decrypts them. The constructor registers
 * the options, whose values land in the members when the command line is parsed; run() reads them,
 * so it needs a finished parse. Both verbs pass through loadSettings, which hands the salt to
 * Encryptation and returns the settings with the password. Encrypting only prints the values and
 * leaves the scene file alone; decrypting goes from loadScene through piecesOfScene to
 * DepotInfo::DecryptPieces.
 */
#include "DepotCommand.h"

#include <functional>
#include <memory>

#include <CLI/CLI.hpp>

#include "CliChecks.h"
#include "Game.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneFile.h"
#include "platform/services/CommandUsage.h"
#include "platform/services/Crypto.h"
#include "publisher/DepotInfo.h"
#include "publisher/DepotSettings.h"
#include "publisher/Encryptation.h"
#include "scenario/MultigameResources.h"

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

/// The settings of the build in `content`, with the salt in use. An error to print otherwise.
engine::Result<DepotSettings> loadSettings(const std::filesystem::path& content) {
    auto settings = DepotSettings::Load(content / MultigameResources::kVariantTextsFile);
    if (!settings) return settings.error();
    if (!settings->salt) {
        return engine::makeError("no salt is set for this build: give depot.salt (16 hex digits) in " +
                                 (content / MultigameResources::kVariantTextsFile).string());
    }
    // Encryptation keeps the salt itself, and the cipher calls in run() pass only text and
    // password, so this has to come before them.
    if (auto used = Encryptation::UseSalt(*settings->salt); !used) return used.error();
    if (settings->password.empty()) {
        return engine::makeError(std::string("no password is set for this build: set ") + DepotSettings::kPasswordVariable +
                                 " or depot.password in " + (content / MultigameResources::kVariantTextsFile).string());
    }
    return settings;
}

// Searches depth first, each entity before its children. The result points into the given list, so
// it holds only while the scene stays alive and unchanged; null means no entity has the id.
const engine::EntityDesc* findEntity(const std::vector<engine::EntityDesc>& list, std::int64_t id) {
    for (const engine::EntityDesc& e : list) {
        if (e.id == id) return &e;
        if (const engine::EntityDesc* inner = findEntity(e.children, id)) return inner;
    }
    return nullptr;
}

const engine::ComponentDesc* findComponent(const engine::EntityDesc& entity, std::string_view type) {
    for (const engine::ComponentDesc& c : entity.components) {
        if (c.type && c.type->name == type) return &c;
    }
    return nullptr;
}

// An entity's own components come before its children's and the first match wins, so a second
// component of the type further on is not seen.
const engine::ComponentDesc* findComponent(const std::vector<engine::EntityDesc>& list, std::string_view type) {
    for (const engine::EntityDesc& e : list) {
        if (const engine::ComponentDesc* c = findComponent(e, type)) return c;
        if (const engine::ComponentDesc* inner = findComponent(e.children, type)) return inner;
    }
    return nullptr;
}

/// The pieces as the scene file holds them: the DepotInfo's lengths and its holders' bytes.
engine::Result<DepotInfo::Pieces> piecesOfScene(const engine::SceneDesc& scene) {
    const engine::ComponentDesc* depot = findComponent(scene.roots, "DepotInfo");
    if (!depot) return engine::makeError(scene.file + ": no DepotInfo");
    DepotInfo::Pieces pieces;
    const engine::Json& f = depot->fields;
    // A length that is missing or not an integer becomes 0, without an error at this point.
    auto whole = [&f](const char* key) { return f.contains(key) && f[key].is_number_integer() ? f[key].get<int>() : 0; };
    pieces.split = whole("split");
    pieces.lenght = whole("lenght");
    // The two arrays run in parallel: the holder named at index i fills the piece at index i, so
    // their order must stay matched.
    const char* names[] = {"coche1", "coche2", "coche3"};
    DepotInfo::Bytes* into[] = {&pieces.first, &pieces.second, &pieces.third};
    for (int i = 0; i < 3; ++i) {
        const std::string where = depot->where + ": " + names[i];
        if (!f.contains(names[i]) || !f[names[i]].is_object()) return engine::makeError(where + " is not set");
        // The field refers to an entity by id, not to the component, so the entity is looked up
        // first and its CarMixer second; an unknown id and a holder without a CarMixer give the
        // same error.
        const engine::EntityDesc* holder = findEntity(scene.roots, f[names[i]]["ref"].get<std::int64_t>());
        const engine::ComponentDesc* mixer = holder ? findComponent(*holder, "CarMixer") : nullptr;
        if (!mixer) return engine::makeError(where + " has no CarMixer");
        if (!mixer->fields.contains("carName")) continue;  // an empty piece
        // The scene reader has checked the text already.
        std::optional<services::crypto::Bytes> bytes = services::crypto::base64Decode(mixer->fields["carName"].get<std::string>());
        if (!bytes) return engine::makeError(mixer->where + ": carName is not padded base64 text");
        *into[i] = std::move(*bytes);
    }
    // truck1 only has to be set; its target is not looked up here.
    if (!f.contains("truck1") || !f["truck1"].is_object()) return engine::makeError(depot->where + ": truck1 is not set");
    return pieces;
}

}  // namespace

const char* depotCommandUsage() {
    return "usage: drivesim depot [--content DIR] [--scene FILE] COMMAND\n"
           "\n"
           "Makes and reads the encrypted pieces of the build's cloud identity, with the build's\n"
           "salt (depot.salt in content/variants.json) and password (DRIVESIM_DEPOT_PASSWORD, else\n"
           "depot.password there). Neither is ever printed.\n"
           "\n"
           "commands:\n"
           "  encrypt TEXT   print the three pieces of TEXT and their lengths, as the scene's\n"
           "                 CarMixer and DepotInfo fields; TEXT \"-\" reads one line from the\n"
           "                 standard input, which keeps it out of the shell's history\n"
           "  decrypt        read the pieces from the scene and print the text they hold\n"
           "\n"
           "options:\n"
           "  --content DIR  the content folder (default: the installed one)\n"
           "  --scene FILE   the scene under the content folder (default: scenes/StartScene.json)\n"
           "  -h, --help     this text\n"
           "Exit status: 0 done, 1 failed (no salt or password, pieces that do not decrypt),\n"
           "2 bad arguments.\n";
}

DepotCommand::DepotCommand(CLI::App& parent) : content_(Game::defaultContentRoot().string()) {
    app_ = parent.add_subcommand("depot", "Make and read the build's encrypted scene values (drivesim depot --help)");
    app_->formatter(std::make_shared<services::UsageText>(depotCommandUsage()));
    app_->add_option("--content", content_)->check(cli_checks::notEmpty("a directory"));
    app_->add_option("--scene", scene_)->check(cli_checks::notEmpty("a scene file"));
    // Takes the command and its operand together as plain words, so run() has to check the verb
    // and the count itself.
    app_->add_option("words", words_);
}

bool DepotCommand::chosen() const { return app_->parsed(); }

// Gives a parse error the same line format and exit status 2 as the argument errors run() finds
// itself.
int DepotCommand::refuse(const CLI::Error& error, std::ostream& err) const {
    err << services::usageErrorLine("depot", "drivesim depot", error.what());
    return kUsage;
}

int DepotCommand::run(std::istream& in, std::ostream& out, std::ostream& err) const {
    const auto usage = [&err](const std::string& message) {
        err << services::usageErrorLine("depot", "drivesim depot", message);
        return kUsage;
    };
    // Arguments are checked before any settings are loaded, so a mistyped command returns 2 even
    // in a build without salt or password.
    if (words_.empty()) return usage("no command given");
    const std::string& verb = words_.front();
    if (verb != "encrypt" && verb != "decrypt") return usage("unknown command \"" + verb + "\"");
    // The verb is itself a word: "decrypt x" holds two words where 1 + 0 are allowed, and the
    // message reports 0 arguments taken and 1 got.
    const std::size_t operands = verb == "encrypt" ? 1 : 0;
    if (words_.size() != 1 + operands) {
        return usage(verb + " takes " + std::to_string(operands) + (operands == 1 ? " argument" : " arguments") + ", got " +
                     std::to_string(words_.size() - 1));
    }
    const auto failed = [&err](const std::string& message) {
        err << "depot: " << message << '\n';
        return kFailed;
    };
    auto settings = loadSettings(content_);
    if (!settings) return failed(settings.error().message);
    const std::string password = settings->password.get();

    if (verb == "encrypt") {
        std::string text = words_[1];
        // getline fails when the input ends before any character; a blank line succeeds with an
        // empty text and is caught by the next check.
        if (text == "-" && !std::getline(in, text)) return failed("no text on the standard input");
        if (text.empty()) return failed("the text is empty");
        // The whole plain text is held to the limit of a single piece, measured in bytes rather
        // than characters.
        if (text.size() > CarMixer::kMaxPieceBytes) return failed("the text is longer than " + std::to_string(CarMixer::kMaxPieceBytes) + " bytes");
        auto cipher = Encryptation::AES_Encrypt(Encryptation::GetBytes(text), Encryptation::GetBytes(password));
        if (!cipher) return failed(cipher.error().message);
        // The two lengths are printed along with the pieces because piecesOfScene reads them back
        // from the DepotInfo; all five values of one run belong together in the scene.
        const DepotInfo::Pieces p = DepotInfo::Split(*cipher);
        out << "cipher text: " << p.lenght << " bytes, in pieces of " << p.first.size() << ", " << p.second.size() << " and "
            << p.third.size() << "\n";
        out << "DepotInfo fields: \"split\": " << p.split << ", \"lenght\": " << p.lenght << "\n";
        out << "coche1 CarMixer (" << p.first.size() << " bytes): \"carName\": \"" << services::crypto::base64Encode(p.first) << "\"\n";
        out << "coche2 CarMixer (" << p.second.size() << " bytes): \"carName\": \"" << services::crypto::base64Encode(p.second) << "\"\n";
        out << "coche3 CarMixer (" << p.third.size() << " bytes): \"carName\": \"" << services::crypto::base64Encode(p.third) << "\"\n";
        return kOk;
    }

    // The scene file through the engine's own reader (its checks and limits), without running it.
    engine::EngineOptions options;
    options.contentRoot = content_;
    engine::Engine engine(options);
    // Registered before the scene is read, since findComponent skips components that have no type
    // and matches the others by their type's name.
    registerGameComponents(engine.registry());
    auto scene = engine.templates().loadScene(scene_);
    if (!scene) return failed(scene.error().message);
    auto pieces = piecesOfScene(*scene);
    if (!pieces) return failed(pieces.error().message);
    auto text = DepotInfo::DecryptPieces(*pieces, password);
    if (!text) return failed(scene_ + ": " + text.error().message);
    out << *text << '\n';
    return kOk;
}
