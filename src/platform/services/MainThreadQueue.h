#pragma once
// Work handed from worker threads to the main thread: `post` from any thread, `drain` on the main
// thread (the game drains it once per frame, at the end of the frame). What a worker finds is
// applied there, so game state is only ever touched on the main thread.

#include <functional>
#include <mutex>
#include <vector>

namespace services {

class MainThreadQueue {
public:
    /// Queues `work`; never blocks on anything but the queue's own lock.
    void post(std::function<void()> work);
    /// Runs what was queued before the call, in order; work posted meanwhile waits for the next
    /// drain. Returns how many ran.
    std::size_t drain();

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> queued_;
};

}  // namespace services
