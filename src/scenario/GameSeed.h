#pragma once
// The game's seed (`drivesim --seed N`), an engine service when one was given: the traffic
// spawner's own seed is mixed with it, so that one traffic game differs from the next seed's and
// the same seed always plays out the same (a recording keeps it, docs/replay.md). Without it the
// content's seeds apply unchanged.

#include <cstdint>

struct GameSeed {
    std::uint32_t value = 0;

    /// `contentSeed` mixed with the game's seed (a 32-bit finaliser of the pair).
    std::uint32_t mix(std::uint32_t contentSeed) const {
        std::uint64_t x = (static_cast<std::uint64_t>(value) << 32) ^ contentSeed;
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdull;
        x ^= x >> 33;
        x *= 0xc4ceb9fe1a85ec53ull;
        x ^= x >> 33;
        return static_cast<std::uint32_t>(x);
    }
};
