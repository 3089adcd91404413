#pragma once
// The stored settings of the player: each property reads or writes its key of the protected store
// at once; nothing is cached. Enumerations are stored as their value names.

#include <string>

#include "platform/engine/Component.h"

namespace services {
class KeyValueStore;
}

class Data_PlayerSettings : public engine::Component {
public:
    // Keys of the protected store (case-sensitive).
    static constexpr const char* kTypeControl = "ControlType";
    static constexpr const char* kUnits = "Units";
    static constexpr const char* kAbs = "ABS";
    static constexpr const char* kTc = "TC";
    static constexpr const char* kEsp = "ESP";
    static constexpr const char* kLanguage = "language";
    static constexpr const char* kVolume = "Volume";
    static constexpr const char* kRateUsCounter = "RateUsCounter";
    static constexpr const char* kRateUs = "RateUs";

    /// The name of a TypeControl value; default the name of value 0 ("ARROWS").
    std::string typeControl() const;
    void setTypeControl(const std::string& name);
    /// The name of a Units value; default the name of value 1 ("KMH").
    std::string units() const;
    void setUnits(const std::string& name);
    bool abs() const;
    void setAbs(bool value);
    bool tc() const;
    void setTc(bool value);
    bool esp() const;
    void setEsp(bool value);
    /// A Language value; default 0 (English).
    int language() const;
    void setLanguage(int value);
    /// Music volume 0…1; default 1.
    float soundVolume() const;
    void setSoundVolume(float value);
    int rateUsCounter() const;
    void setRateUsCounter(int value);
    /// The player has been sent to rate the game; default false.
    bool rateUs() const;
    void setRateUs(bool value);

private:
    /// The protected store of the engine's stores, or null (logged once) when none is open.
    services::KeyValueStore* store() const;
};
