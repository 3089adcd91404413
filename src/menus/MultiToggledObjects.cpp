#include "menus/MultiToggledObjects.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Entity.h"

void MultiToggledObjects::describe(engine::ComponentType<MultiToggledObjects>& type) {
    // The scene's state is taken as it stands (no refresh): creation steps on from it.
    type.field("objects", &MultiToggledObjects::objects).field("currentState", &MultiToggledObjects::currentState_);
}

void MultiToggledObjects::setCurrentState(int state) {
    currentState_ = state;
    refresh();
}

int MultiToggledObjects::next() const {
    const int count = static_cast<int>(objects.size());
    if (count == 0) return 0;
    // A state outside the list (from a scene or code) wraps into it rather than showing nothing.
    return ((currentState_ + 1) % count + count) % count;
}

void MultiToggledObjects::refresh() {
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (engine::Entity* object = objects[i].get()) object->setActive(static_cast<int>(i) == currentState_);
    }
}

void MultiToggledObjects::onCreate() {
    if (objects.empty()) return;
    setCurrentState(next());
}

void MultiToggledObjects::onClick() {
    if (objects.empty()) return;
    setCurrentState(next());
    onChangeValue.invoke();
}
