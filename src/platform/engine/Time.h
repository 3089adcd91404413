#pragma once
// Game time and the fixed-step accumulator.

#include <cstdint>

namespace engine {

/// Turns frame time into a whole number of fixed steps. Testable without a loop.
class FixedStepTimer {
public:
    explicit FixedStepTimer(double step = 0.02, int maxStepsPerFrame = 8) : step_(step), maxSteps_(maxStepsPerFrame) {}
    /// Adds `scaledDelta` seconds and returns how many steps to run now (at most the cap; the
    /// time of steps beyond the cap is dropped so the game slows down instead of spiralling).
    int advance(double scaledDelta);
    double step() const { return step_; }
    void setStep(double step) { step_ = step; }
    double accumulated() const { return accumulated_; }

private:
    double step_;
    int maxSteps_;
    double accumulated_ = 0.0;
};

/// The engine's clocks, as components read them.
struct Time {
    double timeScale = 1.0;           ///< 0 stops game time; real time goes on
    double maximumDelta = 1.0 / 3.0;  ///< a frame never advances game time by more than this (s, unscaled)
    double fixedDelta = 0.02;         ///< seconds of game time per physics step

    std::int64_t frameCount = 0;  ///< frames started so far (the first frame is 1)
    double deltaTime = 0.0;       ///< game seconds of this frame (fixedDelta inside a step)
    double unscaledDelta = 0.0;   ///< real seconds of this frame, after the cap
    double time = 0.0;            ///< game seconds since start, at the start of this frame
    double fixedTime = 0.0;       ///< game seconds of the step being run (or the last one)
    double unscaledTime = 0.0;    ///< real seconds since start, at the start of this frame
    double realTime = 0.0;        ///< real seconds since start, read now (headless: simulated)
    bool inFixedStep = false;
};

inline int FixedStepTimer::advance(double scaledDelta) {
    if (scaledDelta > 0) accumulated_ += scaledDelta;
    int steps = 0;
    // A small tolerance keeps 0.02 s frames from dropping a step to rounding.
    constexpr double epsilon = 1e-9;
    while (accumulated_ + epsilon >= step_ && steps < maxSteps_) {
        accumulated_ -= step_;
        ++steps;
    }
    if (steps == maxSteps_ && accumulated_ >= step_) accumulated_ = 0.0;
    if (accumulated_ < 0) accumulated_ = 0.0;
    return steps;
}

}  // namespace engine
