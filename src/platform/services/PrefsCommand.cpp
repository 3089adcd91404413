/*
 * Turns the words after `prefs` into one action on the stored settings. Operands that look like
 * options are marked first, CLI11 then fills the command's members and takes the marks off again,
 * and `run` checks verb and operand count, opens the stores, acts and flushes. The marking has to
 * happen before parsing, on words still in typed order; `runPrefsCommand` shows the full sequence.
 * Results go to `out` and complaints to `err`, and the returned number is the exit status.
 */
#include "platform/services/PrefsCommand.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

#include <CLI/CLI.hpp>

#include "platform/engine/Log.h"
#include "platform/services/AdvertisingId.h"
#include "platform/services/CommandUsage.h"
#include "platform/services/KeyValueStore.h"
#include "platform/services/Stores.h"

namespace services {

namespace {

// The usage text below spells out these three numbers, so they must change together.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

/// What the command line chose, with the shielded words read back.
struct Arguments {
    std::string dataDirectory;
    // Empty without --type; `set` then works the type out from the key.
    std::optional<ValueType> type;
    std::optional<bool> protectedStore;  ///< forced by --protected (true) or --plain (false)
    std::vector<std::string> words;      ///< the verb and its operands
};

/// Marks a word for `PrefsCommand::shieldOperands`: CLI11 reads a word that starts with it as
/// an operand. Unmarking takes one mark off, so any word may be marked (and one that starts with
/// the mark already must be), and comes back as it was.
constexpr char kShield = '\x1f';

// Without a mark, the value in `set Volume -5` would be read as an option. Long options, `-h` and
// a lone `-` stay unmarked, so a value starting with two dashes has to follow a `--`. A word
// already starting with the mark gets a second one, because `unshield` removes exactly one.
bool needsShield(const std::string& word) {
    const bool shortOption = word.size() > 1 && word[0] == '-' && word[1] != '-' && word != "-h";
    return shortOption || (!word.empty() && word[0] == kShield);
}

/// Takes the mark off `word` in place.
void unshield(std::string& word) {
    if (!word.empty() && word.front() == kShield) word.erase(word.begin());
}

/// Number of operands each verb takes.
std::optional<std::size_t> operandCount(std::string_view verb) {
    if (verb == "list" || verb == "clear" || verb == "advertising-id" || verb == "reset-advertising-id") return 0;
    if (verb == "get" || verb == "delete") return 1;
    if (verb == "set") return 2;
    // Empty means an unknown verb, which differs from 0, a verb without operands.
    return std::nullopt;
}

void printEntry(std::ostream& out, std::string_view mark, std::string_view key, const Value& value) {
    std::string type(toString(typeOf(value)));
    // Pads to the width of `float` so that the keys line up: `int` gets two spaces. A type name
    // longer than five letters would be cut.
    type.resize(5, ' ');
    out << mark << ' ' << type << ' ' << key << " = " << formatValue(value) << '\n';
}

std::string storeName(bool protectedStore) { return protectedStore ? "protected store" : "plain store"; }

// Points into the caller's list, so it is valid only as long as that list is; nullptr means the
// game does not list the key.
const GameKey* findGameKey(const std::vector<GameKey>& keys, std::string_view name) {
    for (const GameKey& k : keys) {
        if (k.name == name) return &k;
    }
    return nullptr;
}

/// The store a key's verb acts on: the one forced, the game's for its own keys, else the one
/// that holds the key (a new key: the plain store). Empty with `error` when both hold it.
std::optional<bool> storeOfKey(const Arguments& parsed, const std::string& key, const std::vector<GameKey>& gameKeys,
                               Stores& stores, std::string& error) {
    // A forced store wins even over the game's own list, so `--plain` with a key the game keeps
    // protected acts on the plain store.
    if (parsed.protectedStore) return *parsed.protectedStore;
    if (const GameKey* known = findGameKey(gameKeys, key)) return known->protectedStore;
    const bool inPlain = stores.prefs().hasKey(key);
    const bool inProtected = stores.protectedPrefs().hasKey(key);
    if (inPlain && inProtected) {
        error = "\"" + key + "\" is in both stores: give --plain or --protected";
        return std::nullopt;
    }
    // True means protected. A key in neither store gives false, so a new key goes to the plain
    // store. Callers must tell an empty result from a false one: testing the optional itself only
    // shows whether a store was found.
    return inProtected;
}

}  // namespace

// Fixed text, not generated from the options below: a new verb or option has to be added here by
// hand.
const char* prefsCommandUsage() {
    return "usage: drivesim prefs [--data-dir DIR] [--plain | --protected] COMMAND\n"
           "\n"
           "Reads and changes the game's stored preferences (not while the game runs).\n"
           "\n"
           "commands:\n"
           "  list                 every entry of both stores, marked plain or protected\n"
           "  get KEY              print the value stored under KEY\n"
           "  set KEY VALUE        store VALUE under KEY (see --type)\n"
           "  delete KEY           remove KEY\n"
           "  clear                remove every entry, plain and protected\n"
           "  advertising-id       print the advertising id; reset-advertising-id: a new one\n"
           "\n"
           "options:\n"
           "  --data-dir DIR       the data directory (default: $XDG_DATA_HOME/drivesim)\n"
           "  --plain, --protected the store to act on; without either, a setting of the game\n"
           "                       uses the store the game keeps it in, another key the store\n"
           "                       that has it (a new one: plain); list and clear both stores\n"
           "  --type T             for set: bool (true/false), int (32-bit), float or text;\n"
           "                       default: the game's type, else the key's, else text\n"
           "  -h, --help           this text\n"
           "\n"
           "The protected store's key comes from DRIVESIM_STORE_KEY (64 hex digits) when it is\n"
           "set, else from store.key in the data directory, as in the game.\n"
           "Exit status: 0 done, 1 failed (missing key, store unusable), 2 bad arguments.\n";
}

PrefsCommand::PrefsCommand(CLI::App& parent, std::vector<GameKey> gameKeys) : gameKeys_(std::move(gameKeys)) {
    // The parent owns the subcommand, so it must outlive this object, which keeps only the
    // pointer.
    app_ = parent.add_subcommand("prefs", "List, read and change the stored settings (drivesim prefs --help)");
    app_->formatter(std::make_shared<UsageText>(prefsCommandUsage()));
    // Each value is read back as given (see shieldOperands); the last of a repeated option wins.
    const auto unshielded = [](std::string& word) {
        unshield(word);
        return std::string();
    };
    // The option writes straight into a member, so this object must stay in place until parsing is
    // done. CLI11 runs `transform` before `check`, and an empty string from either means success.
    // With `--data-dir -x`, the marked `-x` is accepted as the option's value, and the check
    // already sees it without the mark.
    app_->add_option("--data-dir", dataDirectory_)
        ->type_name("DIR")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->transform(CLI::Validator(unshielded, ""))
        ->check(CLI::Validator([](std::string& dir) { return dir.empty() ? "needs a directory" : std::string(); }, ""));
    // Only checked here and kept as text; `run` converts it again, and takes an empty string as
    // "not given".
    app_->add_option("--type", type_)
        ->type_name("T")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->transform(CLI::Validator(unshielded, ""))
        ->check(CLI::Validator(
            [](std::string& type) {
                return parseValueType(type) ? std::string() : "unknown type \"" + type + "\": use bool, int, float or text";
            },
            ""));
    CLI::Option* plain = app_->add_flag("--plain", plain_);
    CLI::Option* protectedOnly = app_->add_flag("--protected", protected_);
    // CLI11 refuses the two flags together, so `run` can tell the choice from `protected_` alone.
    plain->excludes(protectedOnly);
    // Collects the verb and its operands in one list. How many are right depends on the verb, so
    // `run` counts them.
    app_->add_option("words", words_)->transform(CLI::Validator(unshielded, ""));
}

bool PrefsCommand::chosen() const { return app_->parsed(); }

int PrefsCommand::refuse(const CLI::Error& error, std::ostream& err) const {
    std::string message = error.what();
    // CLI11's message may quote a word that still carries its mark, which would print as a control
    // character.
    std::erase(message, kShield);
    err << usageErrorLine("prefs", "drivesim prefs", message);
    return kUsage;
}

void PrefsCommand::shieldOperands(std::vector<std::string>& words) {
    // Expects the words in typed order with the subcommand first, and leaves any other command
    // line alone.
    if (words.empty() || words.front() != "prefs") return;
    bool optionsDone = false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (!optionsDone && words[i] == "--") {
            // CLI11 would end the subcommand at "--" once it has a word; every word after it is
            // an operand, so it is shielded instead.
            optionsDone = true;
            // The index steps back because the next word slides into the freed place. In `prefs
            // set K -- --x` the `--` at 3 is erased, the loop comes to 3 again and marks `--x`. A
            // second `--` is an operand and is marked too.
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(i--));
        } else if (optionsDone || needsShield(words[i])) {
            words[i].insert(words[i].begin(), kShield);
        }
    }
}

int runPrefsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    const std::vector<GameKey>& gameKeys) {
    CLI::App root{"drivesim", "drivesim"};
    root.require_subcommand(0, 1);
    PrefsCommand command(root, gameKeys);
    std::vector<std::string> words{"prefs"};
    words.insert(words.end(), args.begin(), args.end());
    // Has to come before the reversal, since it looks for `prefs` at the front.
    PrefsCommand::shieldOperands(words);
    std::reverse(words.begin(), words.end());  // CLI11 takes them last first
    try {
        root.parse(words);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help as a parse error with exit code 0; `exit` then prints the usage
        // text to `out`. Other codes become status 2 through `refuse`.
        if (e.get_exit_code() == 0) return root.exit(e, out, err);  // --help
        return command.refuse(e, err);
    }
    return command.run(out, err);
}

int PrefsCommand::run(std::ostream& out, std::ostream& err) const {
    const auto usage = [&err](const std::string& message) {
        err << usageErrorLine("prefs", "drivesim prefs", message);
        return kUsage;
    };
    Arguments parsed{dataDirectory_, std::nullopt, std::nullopt, words_};
    if (!type_.empty()) parsed.type = parseValueType(type_);
    // --protected gives true, --plain false, and neither leaves it empty, which lets the key or
    // the verb decide.
    if (plain_ || protected_) parsed.protectedStore = protected_;
    const std::vector<GameKey>& gameKeys = gameKeys_;
    if (parsed.words.empty()) return usage("no command given");
    const std::string& verb = parsed.words.front();
    const std::optional<std::size_t> operands = operandCount(verb);
    if (!operands) return usage("unknown command \"" + verb + "\"");
    // The verb counts as a word: `set Volume` has two where three are needed, and is answered with
    // "set takes 2 arguments, got 1".
    if (parsed.words.size() != 1 + *operands) {
        return usage(verb + " takes " + std::to_string(*operands) + (*operands == 1 ? " argument" : " arguments") + ", got " +
                     std::to_string(parsed.words.size() - 1));
    }
    if (parsed.type && verb != "set") return usage("--type applies to set only");

    // Only now touch the disk: bad arguments never create a directory, a key or a lock.
    ScopedLogEcho showLog(err);
    engine::Result<std::unique_ptr<Stores>> opened = Stores::open(StoresSettings{parsed.dataDirectory, std::nullopt});
    if (!opened) {
        err << "prefs: " << opened.error().message << '\n';
        return kFailed;
    }
    Stores& stores = **opened;
    // The casts name the shared base class, as the two branches have different types.
    const auto storeFor = [&stores](bool protectedStore) -> KeyValueStore& {
        return protectedStore ? static_cast<KeyValueStore&>(stores.protectedPrefs()) : static_cast<KeyValueStore&>(stores.prefs());
    };
    // Both stores are reported with the same path, because the protected entries are kept in the
    // plain store's file.
    const auto where = [&stores](bool protectedStore) {
        return "the " + storeName(protectedStore) + " (" + stores.prefs().file().string() + ")";
    };
    int status = kOk;

    if (verb == "advertising-id" || verb == "reset-advertising-id") {
        // Under the data directory's lock, as the game reads it.
        engine::Result<std::string> id = verb == "advertising-id" ? InstallAdvertisingId::readOrCreate(stores.dataDirectory())
                                                                  : InstallAdvertisingId::reset(stores.dataDirectory());
        if (!id) {
            err << "prefs: " << id.error().message << '\n';
            return kFailed;
        }
        out << *id << '\n';
    } else if (verb == "list") {
        // The differing defaults make a missing choice show both: without a flag the tests compare
        // false with false and true with true. With --plain only the first holds, with --protected
        // only the second.
        const bool showPlain = parsed.protectedStore.value_or(false) == false;
        const bool showProtected = parsed.protectedStore.value_or(true) == true;
        if (showPlain) {
            for (const std::string& key : stores.prefs().keys()) {
                // The plain store also contains the protected entries in their stored form; they
                // are skipped here and listed below with readable names and values. `find` cannot
                // return nullptr, since the keys were just taken from the same store.
                if (!ProtectedPrefs::isProtectedKey(key)) printEntry(out, "plain    ", key, *stores.prefs().find(key));
            }
        }
        if (showProtected) {
            for (const std::string& name : stores.protectedPrefs().keys()) {
                printEntry(out, "protected", name, *stores.protectedPrefs().find(name));
            }
            // These have neither a readable name nor a type, so the stored key and a `?` are
            // shown. They do not change the exit status.
            for (const std::string& key : stores.protectedPrefs().unreadableKeys()) {
                out << "protected ?     " << key << " (unreadable: fails authentication)\n";
            }
        }
    } else if (verb == "clear") {
        if (!parsed.protectedStore) {
            stores.prefs().deleteAll();  // the protected entries live inside it
        } else if (*parsed.protectedStore) {
            stores.protectedPrefs().deleteAll();
        } else {
            // Deletes one by one so that the protected entries in the same store survive. `keys()`
            // returns a copy, which makes deleting inside the loop possible.
            for (const std::string& key : stores.prefs().keys()) {
                if (!ProtectedPrefs::isProtectedKey(key)) stores.prefs().deleteKey(key);
            }
        }
    } else {
        // Only get, set and delete arrive here, and the count check has ensured that `words[1]`
        // exists. A new verb without operands needs its own branch above, or it would read past
        // the end of the list.
        const std::string& key = parsed.words[1];
        std::string ambiguous;
        const std::optional<bool> chosenStore = storeOfKey(parsed, key, gameKeys, stores, ambiguous);
        if (!chosenStore) {
            err << "prefs: " << ambiguous << '\n';
            // An ambiguous key counts as a bad argument; nothing has been changed at this point.
            return kUsage;
        }
        KeyValueStore& store = storeFor(*chosenStore);
        // Without a choice, a key in neither store is in neither.
        const std::string missing = parsed.protectedStore || findGameKey(gameKeys, key) ? "in " + where(*chosenStore) : "in either store";
        if (verb == "get") {
            if (const Value* value = store.find(key)) {
                out << formatValue(*value) << '\n';
            } else {
                err << "prefs: no key \"" << key << "\" " << missing << '\n';
                status = kFailed;
            }
        } else if (verb == "set") {
            const std::string& text = parsed.words[2];
            const GameKey* known = findGameKey(gameKeys, key);
            // The first source that knows the type wins: --type, the game's list, the value
            // already stored, then text. `set Foo 1` keeps a float if `Foo` holds one, and stores
            // the text "1" if `Foo` is new.
            const ValueType type =
                parsed.type.value_or(known ? known->type : store.typeOfKey(key).value_or(ValueType::Text));
            std::optional<Value> value = parseValue(type, text);
            if (!value) {
                err << "prefs: \"" << text << "\" is not a " << toString(type) << " value";
                if (type == ValueType::Bool) err << " (use true or false)";
                if (type == ValueType::Int) err << " (a whole number from -2147483648 to 2147483647)";
                if (type == ValueType::Float) err << " (a decimal number such as 0.5, or inf, -inf, nan)";
                // The hint says where an assumed type came from, the game's list or the stored
                // value; after --type there is nothing to explain.
                if (!parsed.type && known) err << "; the game reads \"" << key << "\" as a " << toString(type) << ", or give --type";
                if (!parsed.type && !known) err << "; \"" << key << "\" holds a " << toString(type) << ", or give --type";
                err << '\n';
                // Returns before `set`, so a value that does not parse leaves the old one in
                // place.
                return kUsage;
            }
            store.set(key, std::move(*value));
        } else if (verb == "delete") {
            if (!store.deleteKey(key)) {
                err << "prefs: no key \"" << key << "\" " << missing << '\n';
                status = kFailed;
            }
        }
    }

    // Reached after reading verbs and failed lookups as well as after changes. The earlier returns
    // skip it, having changed no entry. A failed save gives status 1 whatever the verb itself
    // achieved.
    if (engine::Result<void> saved = stores.flush(); !saved) {
        err << "prefs: the change was not saved: " << saved.error().message << '\n';
        return kFailed;
    }
    // Still 1 here when `get` or `delete` did not find its key.
    return status;
}

}  // namespace services
