#pragma once

#include <cstddef>
#include <functional>

namespace pm {

// Runs fn(i) for i in [0, n) on several threads. Every call runs; the exception of the lowest
// index that threw is rethrown afterwards, and firstError (when given) receives that index (n when
// nothing threw), so callers can keep the results before it and drop the rest.
void parallelFor(std::size_t n, const std::function<void(std::size_t)>& fn, std::size_t* firstError = nullptr);

// The number of worker threads for work spread over the cores (the generator, reading posts).
unsigned workerCount() noexcept;

// The cores this process may run on: under an affinity mask (taskset, a container's CPU set)
// more threads than cores would only take turns, each with a heap and caches of its own.
unsigned usableCores() noexcept;

}  // namespace pm
