// The allocator's arenas, in a process of its own (arenas are never given back, so an earlier
// test's threads would count): limited, many threads allocating at once share two.

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Allocator.h"

TEST(Allocator, ThreadsAllocatingAtOnceShareTwoArenas) {
    if (allocatorArenaCount() < 0) GTEST_SKIP() << "not glibc's allocator";
    limitAllocatorArenas();
    // Eight threads that allocate and free while the others do: unlimited, glibc gives most of
    // them an arena of their own.
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&ready] {
            ready.fetch_add(1);
            while (ready.load() < 8) std::this_thread::yield();
            for (int i = 0; i < 20000; ++i) {
                void* p = std::malloc(64 + static_cast<std::size_t>(i % 512));
                std::free(p);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_LE(allocatorArenaCount(), 2);
}
