#!/usr/bin/env bash
# Installs what is missing, builds, creates build/Data with empty tables when absent, starts Квиталь.
# KVITAL_DEMO=1 ./run.sh fills a new build/Data with a few payers, recipients and purposes.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
kvital_install "${KVITAL_BUILD_PACKAGES[@]}"
kvital_configure build RelWithDebInfo -DKVITAL_TESTS=OFF -DKVITAL_BENCH=OFF
cmake --build build
if [ ! -d build/Data ]; then
    if [ "${KVITAL_DEMO:-0}" = 1 ]; then
        build/kvital-mkdata build/Data --demo
    else
        build/kvital-mkdata build/Data
    fi
fi
exec build/kvital "$@"
