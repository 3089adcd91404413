#pragma once
// The pause-menu manager's stored-state companion, on the managers object beside it. The pause
// menu keeps no state of its own between runs: the settings it changes are the player settings'
// (control type, units, volume, language), so this companion holds nothing yet.

#include "platform/engine/Component.h"

class Data_GameMenu : public engine::Component {};
