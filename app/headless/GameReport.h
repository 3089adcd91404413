#pragma once
// The game's part of the headless report, and starting a game mode once the menu has loaded.

#include <optional>

#include "headless/Report.h"
#include "scenario/Manager_ScenarioLoader.h"

/// Adds the `game` section: mode, the mode flags, the last zone loaded, the frame the game scene
/// was announced (or null), the player car (position, Euler angles, signed speed, zone) or null,
/// and the number of traffic cars.
void addGameReport(Report& report, engine::Engine& engine);

/// Calls LoadGame(mode) once, in the frame after the menu scene has first loaded (what the main
/// menu's mode buttons do).
void startGameModeWhenMenuLoads(engine::Engine& engine, Manager_ScenarioLoader::GameMode mode);

/// The zone (City_A, City_B, Forest) whose area holds a world position, or None. The zones'
/// areas: City_A x −160…160, z −120…200; City_B x −160…200, z 380…720; Forest the rest of
/// x −760…−130, z −40…760.
Config_ScenarioLoader::Zones zoneAt(const glm::vec3& position);
