/*
 * Turns frame times into a count, total, median, worst and slowest 1 % mean in two ways.
 * FrameStats keeps the times themselves and sorts a copy for each summary; FrameHistogram keeps
 * bin counts and estimates the median and the slowest share from bin middles.
 */
#include "FrameStats.h"

#include <algorithm>
#include <cmath>
#include <numeric>

void FrameStats::add(double seconds) {
    const double ms = seconds * 1000.0;
    // Past kMaxKept frames the run's list stops growing, while the recent window keeps moving.
    if (all_.size() < kMaxKept) all_.push_back(ms);
    recent_.push_back(ms);
    if (recent_.size() > kRecent) recent_.pop_front();
}

FrameSummary FrameStats::summarise(std::vector<double> ms) {
    FrameSummary s;
    s.frames = ms.size();
    if (ms.empty()) return s;
    s.seconds = std::accumulate(ms.begin(), ms.end(), 0.0) / 1000.0;
    std::sort(ms.begin(), ms.end());
    const std::size_t n = ms.size();
    s.medianMs = n % 2 == 1 ? ms[n / 2] : 0.5 * (ms[n / 2 - 1] + ms[n / 2]);
    s.worstMs = ms.back();
    // Rounded up: 250 frames give ceil(2.5) = 3 slowest ones.
    const auto slowest = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(0.01 * static_cast<double>(n))));
    s.slowest1Ms = std::accumulate(ms.end() - static_cast<std::ptrdiff_t>(slowest), ms.end(), 0.0) / static_cast<double>(slowest);
    return s;
}

FrameSummary FrameStats::summary(std::size_t skip) const {
    if (skip >= all_.size()) return {};
    return summarise(std::vector<double>(all_.begin() + static_cast<std::ptrdiff_t>(skip), all_.end()));
}

FrameSummary FrameStats::recent() const { return summarise(std::vector<double>(recent_.begin(), recent_.end())); }


std::size_t FrameHistogram::binOf(double ms) const {
    // Bin 0 takes everything up to kLowestMs, which also keeps zero out of the logarithm.
    if (!(ms > kLowestMs)) return 0;
    const double position = std::log10(ms / kLowestMs) * kBinsPerDecade;
    // For 1 ms the position is 4 * 200 = 800, so bin 801, which covers 1 to about 1.012 ms; times
    // beyond the range go to the last bin.
    return std::min(bins_.size() - 1, static_cast<std::size_t>(position) + 1);
}

void FrameHistogram::add(double ms) {
    if (!(ms >= 0.0)) ms = 0.0;
    ++bins_[binOf(ms)];
    ++frames_;
    totalMs_ += ms;
    worstMs_ = std::max(worstMs_, ms);
}

double FrameHistogram::binMs(std::size_t bin) {
    if (bin == 0) return 0.0;
    // The bin's geometric middle.
    return kLowestMs * std::pow(10.0, (static_cast<double>(bin) - 0.5) / kBinsPerDecade);
}

FrameSummary FrameHistogram::summary() const {
    FrameSummary s;
    s.frames = frames_;
    if (frames_ == 0) return s;
    s.seconds = totalMs_ / 1000.0;
    s.worstMs = worstMs_;
    // The median: the middle frame's bin (the mean of the two middle ones' for an even count).
    auto nth = [this](std::size_t n) {
        // n counts from 0: with 5 frames, nth(2) is the bin where the running count first exceeds
        // 2. The cap is needed because a bin's middle can lie above the worst time.
        std::size_t seen = 0;
        for (std::size_t b = 0; b < bins_.size(); ++b) {
            seen += bins_[b];
            if (seen > n) return std::min(binMs(b), worstMs_);
        }
        return worstMs_;
    };
    s.medianMs = frames_ % 2 == 1 ? nth(frames_ / 2) : 0.5 * (nth(frames_ / 2 - 1) + nth(frames_ / 2));
    const auto slowest = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(0.01 * static_cast<double>(frames_))));
    double sum = worstMs_;  // the worst frame is known exactly
    std::size_t taken = 1;
    for (std::size_t b = bins_.size(); b-- > 0 && taken < slowest;) {
        std::uint64_t inBin = bins_[b];
        if (b == binOf(worstMs_)) --inBin;  // the worst one, counted already
        // Takes no more than are still needed: of 3 slowest frames, one is the worst and two come
        // from the highest filled bins.
        const std::size_t use = std::min<std::size_t>(static_cast<std::size_t>(inBin), slowest - taken);
        sum += static_cast<double>(use) * std::min(binMs(b), worstMs_);
        taken += use;
    }
    s.slowest1Ms = sum / static_cast<double>(taken);
    return s;
}
