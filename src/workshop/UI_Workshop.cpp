/*
 * Both handlers act straight on the engine, without the workshop manager or the scenario loader.
 */
#include "workshop/UI_Workshop.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

void UI_Workshop::BtDrive() { engine().scenes().loadScene(2, engine::LoadMode::Single); }

void UI_Workshop::BtVideoReward() { engine::logInfo("Button video reward pressed!", this); }
