#pragma once
// Frame times of a run: the window's F3 overlay shows the recent ones, a run (windowed or
// headless) ends with a summary.

#include <cstddef>
#include <cstdint>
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

/// Frame times in bounded memory, however long the run: a histogram with logarithmic bins (about
/// 1.2 % wide, from 0.1 µs to 100 s) gives the median and the slowest 1 % to within a bin; the
/// frame count, the total and the worst frame are exact.
class FrameHistogram {
public:
    static constexpr int kBinsPerDecade = 200;
    static constexpr double kLowestMs = 1e-4;
    static constexpr int kDecades = 9;
    void add(double ms);
    FrameSummary summary() const;
    std::size_t frames() const { return frames_; }

private:
    static double binMs(std::size_t bin);
    std::size_t binOf(double ms) const;
    std::vector<std::uint64_t> bins_ = std::vector<std::uint64_t>(static_cast<std::size_t>(kBinsPerDecade * kDecades) + 2, 0);
    std::size_t frames_ = 0;
    double totalMs_ = 0.0;
    double worstMs_ = 0.0;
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

