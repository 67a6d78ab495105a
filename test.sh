#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
zq_install_deps

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZQ_SANITIZE=ON -DZQ_BUILD_BENCH=ON
cmake --build build/test -j "$jobs"
cd build/test
ctest --output-on-failure -j "$jobs"
