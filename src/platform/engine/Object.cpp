/*
 * Construction draws an id from one of two atomic counters, counting up from 1 or down from -1,
 * and destruction clears the shared token, which can outlive the object.
 */
#include "Object.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<InstanceId> nextEntityId{1};
std::atomic<InstanceId> nextComponentId{-1};
}  // namespace

Object::Object(bool isEntity)
    : token_(std::make_shared<LifeToken>()),
      instanceId_(isEntity ? nextEntityId.fetch_add(1) : nextComponentId.fetch_sub(1)) {
    token_->object = this;
}

Object::~Object() {
    token_->alive = false;
    token_->object = nullptr;
}

std::string objectNameForLog(const Object* object) { return object ? object->name() : std::string(); }

}  // namespace engine
