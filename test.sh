#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test. At its end it prints the CPU time (user plus
# system, of every process it ran) and the wall time of the build and of the test run.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
zq_install_deps

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
figures=$(mktemp)
trap 'rm -f "$figures"' EXIT
root=$PWD
timed() { python3 "$root/scripts/timed.py" "$figures" "$@"; }

timed configure cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZQ_SANITIZE=ON -DZQ_BUILD_BENCH=ON
timed build cmake --build build/test -j "$jobs"

# A locale with a "," decimal separator, compiled into the build folder, so the tests can show that
# number texts never follow the process locale.
mkdir -p build/test/locale
if [ ! -d build/test/locale/de_DE.UTF-8 ]; then
  localedef -i de_DE -f UTF-8 build/test/locale/de_DE.UTF-8 || echo "note: could not build the de_DE.UTF-8 locale"
fi
export LOCPATH="$PWD/build/test/locale"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
rc=0
(cd build/test && timed test ctest --output-on-failure -j "$jobs") || rc=$?

kloc=$(git ls-files '*.cpp' '*.h' | xargs cat | wc -l | awk '{printf "%.1f", $1 / 1000}')
echo
echo "Time spent (CPU = user + system of every process; $kloc thousand lines of C++):"
awk -F'\t' -v kloc="$kloc" '
  { printf "  %-10s %8.1f s CPU  %7.1f s wall\n", $1, $2, $3; cpu += $2; wall += $3 }
  END { printf "  %-10s %8.1f s CPU  %7.1f s wall  (%.1f CPU-s per thousand lines)\n", "total", cpu, wall, cpu / kloc }
' "$figures"
exit $rc
