/*
 * Passes each player setting straight through to the protected key-value store and keeps no copy.
 * Every accessor asks store() first: when it gives null, getters return the same default they use
 * for a missing key, and setters drop the value. Texts and numbers are not checked here;
 * Manager_PlayerSettings turns them back into enumeration values.
 */
#include "core/Data_PlayerSettings.h"

#include "core/Manager_PlayerSettings.h"
#include "core/RunStatics.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/services/Stores.h"

// The service is looked up on every call, so a store that opens later is used from the next access
// on.
services::KeyValueStore* Data_PlayerSettings::store() const {
    if (auto* stores = engine().service<services::Stores>()) return &stores->protectedPrefs();
    struct Warned {
        bool done = false;
    };
    // Bound by reference so that setting it is remembered; a copy would log on every access.
    if (bool& done = runStatics<Warned>().done; !done) {
        done = true;
        engine::logError("The protected store is not open: player settings read as their defaults and are not kept");
    }
    return nullptr;
}

std::string Data_PlayerSettings::typeControl() const {
    const std::string fallback = engine::enumName(Manager_PlayerSettings::TypeControl{0});
    auto* s = store();
    return s ? s->getText(kTypeControl, fallback) : fallback;
}
void Data_PlayerSettings::setTypeControl(const std::string& name) {
    if (auto* s = store()) s->setText(kTypeControl, name);
}

std::string Data_PlayerSettings::units() const {
    // The default is picked by number, so renumbering Units would change what a player without a
    // stored unit gets.
    const std::string fallback = engine::enumName(Manager_PlayerSettings::Units{1});
    auto* s = store();
    return s ? s->getText(kUnits, fallback) : fallback;
}
void Data_PlayerSettings::setUnits(const std::string& name) {
    if (auto* s = store()) s->setText(kUnits, name);
}

// ABS, TC and ESP read as on until a value is stored.
bool Data_PlayerSettings::abs() const {
    auto* s = store();
    return s ? s->getBool(kAbs, true) : true;
}
void Data_PlayerSettings::setAbs(bool value) {
    if (auto* s = store()) s->setBool(kAbs, value);
}

bool Data_PlayerSettings::tc() const {
    auto* s = store();
    return s ? s->getBool(kTc, true) : true;
}
void Data_PlayerSettings::setTc(bool value) {
    if (auto* s = store()) s->setBool(kTc, value);
}

bool Data_PlayerSettings::esp() const {
    auto* s = store();
    return s ? s->getBool(kEsp, true) : true;
}
void Data_PlayerSettings::setEsp(bool value) {
    if (auto* s = store()) s->setBool(kEsp, value);
}

int Data_PlayerSettings::language() const {
    auto* s = store();
    return s ? s->getInt(kLanguage, 0) : 0;
}
// Unlike the control type and the units, the language is kept as its number, so renumbering
// Language would change the meaning of values already stored.
void Data_PlayerSettings::setLanguage(int value) {
    if (auto* s = store()) s->setInt(kLanguage, value);
}

float Data_PlayerSettings::soundVolume() const {
    auto* s = store();
    return s ? s->getFloat(kVolume, 1.0f) : 1.0f;
}
void Data_PlayerSettings::setSoundVolume(float value) {
    if (auto* s = store()) s->setFloat(kVolume, value);
}

int Data_PlayerSettings::rateUsCounter() const {
    auto* s = store();
    return s ? s->getInt(kRateUsCounter, 0) : 0;
}
void Data_PlayerSettings::setRateUsCounter(int value) {
    if (auto* s = store()) s->setInt(kRateUsCounter, value);
}

bool Data_PlayerSettings::rateUs() const {
    auto* s = store();
    return s ? s->getBool(kRateUs, false) : false;
}
void Data_PlayerSettings::setRateUs(bool value) {
    if (auto* s = store()) s->setBool(kRateUs, value);
}
