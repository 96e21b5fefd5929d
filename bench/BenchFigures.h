#pragma once
// Figures of repeated timings: elapsed milliseconds, median and best.
#include <QElapsedTimer>
#include <algorithm>
#include <vector>

namespace kelvo {

inline double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

inline double best(const std::vector<double> &v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

} // namespace kelvo
