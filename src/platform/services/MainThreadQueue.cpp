/*
 * Passes callables between threads through one vector under a mutex, which is held for the push or
 * the swap alone.
 */
#include "platform/services/MainThreadQueue.h"

namespace services {

void MainThreadQueue::post(std::function<void()> work) {
    std::lock_guard guard(mutex_);
    queued_.push_back(std::move(work));
}

std::size_t MainThreadQueue::drain() {
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard guard(mutex_);
        ready.swap(queued_);
    }
    // Runs without the lock, so work may itself call post().
    for (auto& work : ready) work();
    return ready.size();
}

}  // namespace services
