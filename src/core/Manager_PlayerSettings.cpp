/*
 * Gives the game typed access to the player's settings and puts the chosen language into effect.
 * Getters go through data(), turn the stored text or number back into an enumeration value and
 * fall back to a default when the component is missing or the value is unknown. Setters write
 * through the same component at once, and a language change is also applied to the localization
 * service.
 */
#include "core/Manager_PlayerSettings.h"

#include <charconv>
#include <set>

#include "core/RunStatics.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/Localization.h"

namespace {

/// Reads `fallback` in place of a stored value that is not one of the enumeration's, with one
/// warning per key and stored text.
template <class E>
E unknownStored(const std::string& text, const char* key, E fallback) {
    // A struct local to a template is a separate type for each E, so each enumeration has its own
    // set of reported texts.
    struct Warned {
        std::set<std::pair<std::string, std::string>> texts;
    };
    // emplace reports true only for a new pair, so a getter called every frame warns once, while a
    // different bad text warns again.
    if (runStatics<Warned>().texts.emplace(key, text).second) {
        engine::logWarning(std::string("The stored ") + key + " \"" + text + "\" is not a known value; using " +
                           engine::enumName(fallback));
    }
    return fallback;
}

/// Whether `value` is one of the enumeration's named values.
template <class E>
bool isKnown(E value) {
    // Casting an integer to an enumeration can give a value without a name, so the cast alone
    // proves nothing and the named values are searched.
    for (const auto& [name, v] : engine::EnumNames<E>::values) {
        if (v == value) return true;
    }
    return false;
}

/// Converts a stored text back to an enumeration value: a case-sensitive name, or a decimal
/// number (surrounding blanks and a sign allowed) of one of its values. Any other text or number,
/// which the game never writes, reads as `fallback` (the key's default) with one warning.
template <class E>
E parseStored(const std::string& text, const char* key, E fallback) {
    if (auto byName = engine::enumFromName<E>(text)) return *byName;
    std::size_t first = text.find_first_not_of(" \t");
    std::size_t last = text.find_last_not_of(" \t");
    if (first != std::string::npos) {
        std::string_view digits(text.data() + first, last - first + 1);
        // from_chars takes a minus sign but not a plus, so one plus is dropped: " +1 " is trimmed
        // to "+1", then read as 1.
        if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
        std::int32_t number = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // The whole text must be consumed: "1x" parses as 1 but stops at the x, so it falls back.
        // A number too large for 32 bits sets the error.
        if (error == std::errc{} && end == digits.data() + digits.size() && isKnown(static_cast<E>(number))) {
            return static_cast<E>(number);
        }
    }
    return unknownStored(text, key, fallback);
}

}  // namespace

void Manager_PlayerSettings::onCreate() {
    engine().application().setScreenSleepTimeout(engine::Application::kNeverSleep);
    // Must come before ApplyLanguage, which reads the stored language through this reference;
    // otherwise data() could find no component and English would be applied.
    dataPlayerSettings = getComponent<Data_PlayerSettings>();
    ApplyLanguage();
}

// Returns the reference taken in onCreate without searching again, so a component destroyed later
// stays absent. Callers must handle null.
Data_PlayerSettings* Manager_PlayerSettings::data() {
    Data_PlayerSettings* d = dataPlayerSettings.get();
    if (!d) {
        struct Warned {
            bool done = false;
        };
        if (bool& done = runStatics<Warned>().done; !done) {
            done = true;
            engine::logError("Data_PlayerSettings no encontrado: settings read as their defaults", &entity());
        }
    }
    return d;
}

void Manager_PlayerSettings::ApplyLanguage() {
    const Language language = GetLanguage();
    auto* localization = engine().service<ui::Localization>();
    if (!localization) return;
    // The language is handed over by its enumerator name, so renaming a Language value affects the
    // lookup. A refusal is only logged.
    if (auto switched = localization->setLanguage(engine::enumName(language)); !switched) engine::logError(switched.error().message);
}

Manager_PlayerSettings::TypeControl Manager_PlayerSettings::GetTypeControl() {
    Data_PlayerSettings* d = data();
    return d ? parseStored(d->typeControl(), Data_PlayerSettings::kTypeControl, TypeControl::ARROWS) : TypeControl::ARROWS;
}
void Manager_PlayerSettings::SetTypeControl(TypeControl value) {
    if (auto* d = data()) d->setTypeControl(engine::enumName(value));
}

// "KMH" matches by name and "1" by number; "kmh" matches neither and gives KMH with a warning.
Manager_PlayerSettings::Units Manager_PlayerSettings::GetUnits() {
    Data_PlayerSettings* d = data();
    return d ? parseStored(d->units(), Data_PlayerSettings::kUnits, Units::KMH) : Units::KMH;
}
void Manager_PlayerSettings::SetUnits(Units value) {
    if (auto* d = data()) d->setUnits(engine::enumName(value));
}

// This default covers a missing component, while Data_PlayerSettings covers a missing store or
// key; change both together.
bool Manager_PlayerSettings::GetAbs() {
    auto* d = data();
    return d ? d->abs() : true;
}
void Manager_PlayerSettings::SetAbs(bool value) {
    if (auto* d = data()) d->setAbs(value);
}
bool Manager_PlayerSettings::GetTc() {
    auto* d = data();
    return d ? d->tc() : true;
}
void Manager_PlayerSettings::SetTc(bool value) {
    if (auto* d = data()) d->setTc(value);
}
bool Manager_PlayerSettings::GetEsp() {
    auto* d = data();
    return d ? d->esp() : true;
}
void Manager_PlayerSettings::SetEsp(bool value) {
    if (auto* d = data()) d->setEsp(value);
}

// The stored number is checked before use, since the value goes on to enumName and the
// localization service.
Manager_PlayerSettings::Language Manager_PlayerSettings::GetLanguage() {
    auto* d = data();
    if (!d) return Language::English;
    const int stored = d->language();
    if (!isKnown(static_cast<Language>(stored))) {
        return unknownStored(std::to_string(stored), Data_PlayerSettings::kLanguage, Language::English);
    }
    return static_cast<Language>(stored);
}
// The value is stored first because ApplyLanguage reads it back instead of taking it as an
// argument. Without the data component nothing is stored and English is applied.
void Manager_PlayerSettings::SetLanguage(Language value) {
    if (auto* d = data()) d->setLanguage(static_cast<int>(value));
    ApplyLanguage();
}

float Manager_PlayerSettings::GetSoundVolume() {
    auto* d = data();
    return d ? d->soundVolume() : 1.0f;
}
void Manager_PlayerSettings::SetSoundVolume(float value) {
    if (auto* d = data()) d->setSoundVolume(value);
}
int Manager_PlayerSettings::GetRateUsCounter() {
    auto* d = data();
    return d ? d->rateUsCounter() : 0;
}
void Manager_PlayerSettings::SetRateUsCounter(int value) {
    if (auto* d = data()) d->setRateUsCounter(value);
}
bool Manager_PlayerSettings::GetRateUs() {
    auto* d = data();
    return d ? d->rateUs() : false;
}
void Manager_PlayerSettings::SetRateUs(bool value) {
    if (auto* d = data()) d->setRateUs(value);
}
