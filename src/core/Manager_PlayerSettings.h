#pragma once
// The one place through which the game reads and writes the player's settings. Every getter reads
// the protected store on each call and every setter writes it at once (through Data_PlayerSettings).

#include <cstdint>

#include "core/Data_PlayerSettings.h"
#include "core/Singleton.h"
#include "platform/engine/FieldCodec.h"

class Manager_PlayerSettings : public Singleton<Manager_PlayerSettings> {
public:
    enum class TypeControl : std::int32_t { ARROWS = 0, STEER = 1, ACCEL = 2 };
    enum class Units : std::int32_t { MPH = 0, KMH = 1 };
    enum class Language : std::int32_t { English = 0, Spanish = 1, Portuguese = 2 };

    /// The data companion on the manager's own object, fetched when the manager is created.
    engine::Ref<Data_PlayerSettings> dataPlayerSettings;

    TypeControl GetTypeControl();
    void SetTypeControl(TypeControl value);
    Units GetUnits();
    void SetUnits(Units value);
    bool GetAbs();
    void SetAbs(bool value);
    bool GetTc();
    void SetTc(bool value);
    bool GetEsp();
    void SetEsp(bool value);
    Language GetLanguage();
    /// Stores the language, reads it back and switches the localisation to it.
    void SetLanguage(Language value);
    float GetSoundVolume();
    void SetSoundVolume(float value);
    int GetRateUsCounter();
    void SetRateUsCounter(int value);
    bool GetRateUs();
    void SetRateUs(bool value);

    /// Keeps the screen awake, fetches the data companion and applies the stored language.
    void onCreate() override;

private:
    Data_PlayerSettings* data();
    void ApplyLanguage();
};

DRIVESIM_ENUM_NAMES(Manager_PlayerSettings::TypeControl, ARROWS, STEER, ACCEL);
DRIVESIM_ENUM_NAMES(Manager_PlayerSettings::Units, MPH, KMH);
DRIVESIM_ENUM_NAMES(Manager_PlayerSettings::Language, English, Spanish, Portuguese);
