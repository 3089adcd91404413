#pragma once
// A list of callbacks, as buttons keep their click list and controls their change events.
//
//   button->onClick.add([this] { close(); });
//   toggle->onChange.set([](bool on) { … });   // replaces the whole list
//
// It is the engine's callback list (platform/engine/CallbackList.h), with its rule for changes
// made while the list is being called: one removed during a call is not called from then on and
// is destroyed only after the call; one added during a call is first called at the next invoke.
// Main thread only.

#include "platform/engine/CallbackList.h"

namespace ui {

template <class... Args>
using Callbacks = engine::CallbackList<Args...>;

}  // namespace ui
