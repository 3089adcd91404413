#include "publisher/MyADManager.h"

#include "platform/engine/Log.h"

void MyADManager::request(const std::string& command, const std::string& argument) {
    requests_.emplace_back(command, argument);
    engine::logDebug("Publisher request: " + command + (argument.empty() ? "" : " " + argument));
}
