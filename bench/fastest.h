#pragma once

#include <algorithm>
#include <chrono>
#include <functional>

// The fastest of rounds runs of f, in milliseconds: the figure least disturbed by other work.
inline double fastestMs(int rounds, const std::function<void()>& f) {
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}
