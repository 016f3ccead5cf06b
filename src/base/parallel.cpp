#include "base/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace pm {

unsigned workerCount() noexcept {
    const unsigned hw = std::thread::hardware_concurrency();
    return std::clamp(hw == 0 ? 2u : hw, 1u, 8u);
}

void parallelFor(std::size_t n, const std::function<void(std::size_t)>& fn, std::size_t* firstError) {
    if (firstError != nullptr) *firstError = n;
    if (n == 0) return;
    std::size_t errorIndex = n;
    std::exception_ptr error;
    std::mutex mutex;
    auto run = [&](std::size_t i) {
        try {
            fn(i);
        } catch (...) {
            std::lock_guard lock(mutex);
            if (i < errorIndex) {
                errorIndex = i;
                error = std::current_exception();
            }
        }
    };
    const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(workerCount(), n));
    if (threads <= 1) {
        for (std::size_t i = 0; i < n; ++i) run(i);
    } else {
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> pool;
        pool.reserve(threads);
        for (unsigned t = 0; t < threads; ++t) {
            pool.emplace_back([&] {
                for (std::size_t i = next++; i < n; i = next++) run(i);
            });
        }
        for (auto& th : pool) th.join();
    }
    if (firstError != nullptr) *firstError = errorIndex;
    if (error) std::rethrow_exception(error);
}

}  // namespace pm
