#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
kvital_install "${KVITAL_BUILD_PACKAGES[@]}" "${KVITAL_TEST_PACKAGES[@]}"
kvital_ensure_ru_locale
kvital_configure build RelWithDebInfo -DKVITAL_TESTS=ON -DKVITAL_BENCH=ON
cmake --build build
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600

# The same suite once more, built with AddressSanitizer and UndefinedBehaviorSanitizer in a
# folder of its own: the first report of either stops the test with a failure, and so does a
# leak at the end of a test program (scripts/lsan.supp names the few that Qt and the system
# libraries make themselves).
kvital_configure build-sanitize RelWithDebInfo -DKVITAL_TESTS=ON -DKVITAL_BENCH=OFF \
    -DKVITAL_SANITIZE=ON
cmake --build build-sanitize
ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=0 \
UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1 \
LSAN_OPTIONS=suppressions="$PWD/scripts/lsan.supp":print_suppressions=0 \
    ctest --test-dir build-sanitize --output-on-failure -j "$(nproc)" --timeout 1200
