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
