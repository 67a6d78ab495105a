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

# A locale with a "," decimal separator, compiled into the build folder, so the tests can show that
# number texts never follow the process locale.
mkdir -p build/test/locale
if [ ! -d build/test/locale/de_DE.UTF-8 ]; then
  localedef -i de_DE -f UTF-8 build/test/locale/de_DE.UTF-8 || echo "note: could not build the de_DE.UTF-8 locale"
fi
export LOCPATH="$PWD/build/test/locale"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
cd build/test
ctest --output-on-failure -j "$jobs"
