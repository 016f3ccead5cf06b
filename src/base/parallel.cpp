/*
 * Spreads numbered calls over a short-lived pool of threads and reports the failure with the
 * lowest index. The threads draw indexes from a shared counter, so uneven calls balance out, and
 * the caller waits for all of them.
 */
#include "base/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace pm {

unsigned workerCount() noexcept {
    const unsigned hw = std::thread::hardware_concurrency();
    // hardware_concurrency gives 0 when the number is unknown; two threads are assumed then.
    return std::clamp(hw == 0 ? 2u : hw, 1u, 8u);
}

unsigned usableCores() noexcept {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<unsigned>(n);
    }
#endif
    const unsigned hw = std::thread::hardware_concurrency();
    return hw == 0 ? 2 : hw;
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
            // Exceptions must be caught here, since one leaving a thread function ends the
            // program. If index 7 fails before index 3, 3 still replaces it.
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
        // After the joins no thread touches errorIndex or error, so they are read below without
        // the lock.
        for (auto& th : pool) th.join();
    }
    if (firstError != nullptr) *firstError = errorIndex;
    if (error) std::rethrow_exception(error);
}

}  // namespace pm
