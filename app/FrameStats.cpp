#include "FrameStats.h"

#include <algorithm>
#include <cmath>
#include <numeric>

void FrameStats::add(double seconds) {
    const double ms = seconds * 1000.0;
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
    const auto slowest = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(0.01 * static_cast<double>(n))));
    s.slowest1Ms = std::accumulate(ms.end() - static_cast<std::ptrdiff_t>(slowest), ms.end(), 0.0) / static_cast<double>(slowest);
    return s;
}

FrameSummary FrameStats::summary(std::size_t skip) const {
    if (skip >= all_.size()) return {};
    return summarise(std::vector<double>(all_.begin() + static_cast<std::ptrdiff_t>(skip), all_.end()));
}

FrameSummary FrameStats::recent() const { return summarise(std::vector<double>(recent_.begin(), recent_.end())); }

