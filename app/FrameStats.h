#pragma once
// Frame times of a run: the window's F3 overlay shows the recent ones, a run (windowed or
// headless) ends with a summary.

#include <cstddef>
#include <deque>
#include <vector>

struct FrameSummary {
    std::size_t frames = 0;
    double seconds = 0.0;      ///< sum of the frame times
    double medianMs = 0.0;
    double worstMs = 0.0;
    double slowest1Ms = 0.0;   ///< mean time of the slowest 1 % of frames (at least one frame)
    double medianFps() const { return medianMs > 0.0 ? 1000.0 / medianMs : 0.0; }
    /// "1 % low": the frame rate over the slowest 1 % of frames.
    double low1Fps() const { return slowest1Ms > 0.0 ? 1000.0 / slowest1Ms : 0.0; }
};

class FrameStats {
public:
    static constexpr std::size_t kRecent = 120;
    static constexpr std::size_t kMaxKept = 1'000'000;  ///< frames kept for the summary of the run

    /// Records a frame that took `seconds` (from one frame's start to the next one's).
    void add(double seconds);
    /// All frames recorded so far (up to kMaxKept), skipping the first `skip`.
    FrameSummary summary(std::size_t skip = 0) const;
    /// The last kRecent frames.
    FrameSummary recent() const;

    static FrameSummary summarise(std::vector<double> milliseconds);

private:
    std::vector<double> all_;
    std::deque<double> recent_;
};

