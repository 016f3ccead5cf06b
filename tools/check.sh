#!/bin/sh
# Builds and runs every test the way CI does, with warnings as errors:
#   1. the formatting of src/, tests/ and fuzz/ (clang-format, .clang-format);
#   2. the Release build that users and the benchmark use, in build/, and every test against it;
#   3. an AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/, and every test under
#      it: the core's (ctest label "core") and the window's (label "ui").
# Each step stops the script at its first failure. Run ./tools/deps.sh first on a new machine.
set -e
cd "$(dirname "$0")/.."

echo "== formatting"
find src tests fuzz -name '*.cpp' -o -name '*.h' | sort | xargs clang-format --dry-run -Werror

echo "== Release build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPOSTMILL_WERROR=ON
cmake --build build
ctest --test-dir build --output-on-failure

echo "== sanitizer build and tests"
cmake -S . -B build-asan -G Ninja -DPOSTMILL_SANITIZE=ON -DPOSTMILL_WERROR=ON
cmake --build build-asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure
