#pragma once
// The device's back key (the engine's Escape key): each release runs the handler a screen
// registered last, once. Screens that want the key to keep working register again, usually from
// inside their handler. Every single-mode scene load empties the stack before the new scene's
// screens start, so they register theirs afresh. Additive loads (the world, zones and sub-zones
// streaming in while the car drives) replace no screen and leave the stack as it is.
//
// The stack is one for the whole run; a single instance on a kept object named
// "AndroidBackButton" polls the key. It is made on the first registration.

#include <functional>
#include <optional>
#include <stack>
#include <utility>
#include <vector>

#include "platform/engine/CallbackList.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/engine/Scene.h"

class AndroidBackButton : public engine::Component {
public:
    /// A handler for the next back press.
    using BackAction = std::function<void()>;

    /// Pushes `action` on the stack (making the instance and its object first if there is none).
    static void RegisterAndroidBackButtonAction(BackAction action);

    /// A screen standing in front of every other (the privacy consent, the document viewer)
    /// answers the back key before the stack: the handler returns true when it took the press,
    /// and the stack then stays as it is, so the screen hidden behind runs nothing. Handlers are
    /// asked in the order they were added; they outlive `Destroy` and scene loads, and their
    /// owner removes them.
    using FrontHandler = std::function<bool()>;
    /// Adds `handler` (making the instance first, so the key is polled); returns its id.
    static int AddFrontHandler(FrontHandler handler);
    static void RemoveFrontHandler(int id);

    /// Forgets the instance and drops the stack; the object stays. The next registration makes a
    /// new object and a new stack.
    void Destroy();

    /// Runs the top handler when the back key was released this frame.
    void onFrame() override;
    /// Listens for scene loads: a single-mode load drops the handlers of the screens it replaced.
    void onCreate() override;
    void onDestroy() override;

    /// What a back press does, for tests and debugging: pops and runs the top handler.
    void Test_DoNextAction();

    /// True once the instance and the stack exist.
    static bool instanciated();
    /// Registered handlers; 0 when there is no stack.
    static std::size_t pendingActions();

private:
    struct State {
        bool instanciated = false;
        engine::Ref<AndroidBackButton> instance;
        std::optional<std::stack<BackAction>> actionsStack;
        std::vector<std::pair<int, FrontHandler>> frontHandlers;
        int nextFrontId = 1;
    };
    static State& state();
    static AndroidBackButton* instance();
    static AndroidBackButton* CreateInstance();
    static void OnBackButtonPressed();
    void OnSceneLoaded(engine::LoadMode mode);
    engine::CallbackId loadedListener_ = 0;
};
