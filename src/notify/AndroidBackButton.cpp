#include "notify/AndroidBackButton.h"

#include "core/DontDestroyOnLoad.h"
#include "core/RunStatics.h"
#include "platform/engine/Engine.h"

AndroidBackButton::State& AndroidBackButton::state() { return runStatics<State>(); }

bool AndroidBackButton::instanciated() { return state().instanciated; }

std::size_t AndroidBackButton::pendingActions() {
    const State& s = state();
    return s.actionsStack ? s.actionsStack->size() : 0;
}

void AndroidBackButton::RegisterAndroidBackButtonAction(BackAction action) {
    if (instance() == nullptr) return;
    State& s = state();
    if (!s.actionsStack) s.actionsStack.emplace();
    s.actionsStack->push(std::move(action));
}

int AndroidBackButton::AddFrontHandler(FrontHandler handler) {
    instance();
    State& s = state();
    const int id = s.nextFrontId++;
    s.frontHandlers.emplace_back(id, std::move(handler));
    return id;
}

void AndroidBackButton::RemoveFrontHandler(int id) {
    auto& handlers = state().frontHandlers;
    std::erase_if(handlers, [id](const auto& entry) { return entry.first == id; });
}

AndroidBackButton* AndroidBackButton::instance() {
    State& s = state();
    if (!s.instance) s.instance = CreateInstance();
    return s.instance.get();
}

AndroidBackButton* AndroidBackButton::CreateInstance() {
    engine::Engine* e = engine::Engine::current();
    if (!e) return nullptr;
    engine::Entity* object = e->createEntity("AndroidBackButton");
    object->addComponent<DontDestroyOnLoad>();
    State& s = state();
    s.actionsStack.emplace();
    s.instanciated = true;
    return object->addComponent<AndroidBackButton>();
}

void AndroidBackButton::Destroy() {
    State& s = state();
    s.instance = nullptr;
    s.actionsStack.reset();
    s.instanciated = false;
}

void AndroidBackButton::onFrame() {
    if (instanciated() && engine().input().keyReleased(engine::kBackKey)) OnBackButtonPressed();
}

void AndroidBackButton::onCreate() {
    loadedListener_ = engine().scenes().addLoadedListener([this](const engine::Scene&, engine::LoadMode mode) { OnSceneLoaded(mode); });
}

void AndroidBackButton::onDestroy() { engine().scenes().removeLoadedListener(loadedListener_); }

void AndroidBackButton::OnSceneLoaded(engine::LoadMode mode) {
    // The notice goes out before the new scene's components start, so the screens of the new
    // scene register into an empty stack. An additive load (a zone streaming in) keeps the
    // screens there are, and with them their handlers: clearing then would leave the game's
    // pause off the back key after the first zone the car drives into.
    if (mode != engine::LoadMode::Single) return;
    State& s = state();
    if (s.instanciated && s.actionsStack) *s.actionsStack = {};
}

void AndroidBackButton::Test_DoNextAction() {
    if (instanciated()) OnBackButtonPressed();
}

void AndroidBackButton::OnBackButtonPressed() {
    State& s = state();
    // A copy: a handler may remove itself (or another) while it runs.
    const auto front = s.frontHandlers;
    for (const auto& [id, handler] : front) {
        if (handler && handler()) return;
    }
    if (!s.actionsStack || s.actionsStack->empty()) return;
    BackAction action = std::move(s.actionsStack->top());
    s.actionsStack->pop();
    // Popped before it runs: a handler that registers again lands on top for the next press.
    if (action) action();
}
