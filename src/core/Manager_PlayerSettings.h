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

template <>
struct engine::EnumNames<Manager_PlayerSettings::TypeControl> {
    static constexpr std::pair<const char*, Manager_PlayerSettings::TypeControl> values[] = {
        {"ARROWS", Manager_PlayerSettings::TypeControl::ARROWS},
        {"STEER", Manager_PlayerSettings::TypeControl::STEER},
        {"ACCEL", Manager_PlayerSettings::TypeControl::ACCEL},
    };
};
template <>
struct engine::EnumNames<Manager_PlayerSettings::Units> {
    static constexpr std::pair<const char*, Manager_PlayerSettings::Units> values[] = {
        {"MPH", Manager_PlayerSettings::Units::MPH},
        {"KMH", Manager_PlayerSettings::Units::KMH},
    };
};
template <>
struct engine::EnumNames<Manager_PlayerSettings::Language> {
    static constexpr std::pair<const char*, Manager_PlayerSettings::Language> values[] = {
        {"English", Manager_PlayerSettings::Language::English},
        {"Spanish", Manager_PlayerSettings::Language::Spanish},
        {"Portuguese", Manager_PlayerSettings::Language::Portuguese},
    };
};
