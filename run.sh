#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
#   ./run.sh            the window over your own installation of the planning products
#   ./run.sh --sample   the window over a sample installation made in your cache folder
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
zq_install_deps

# Started as root through sudo: the packages are installed now; the build and the window run as
# the user who called sudo, so that the window reads that user's registry store, not root's.
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
  exec sudo -u "$SUDO_USER" -H \
    --preserve-env=DISPLAY,WAYLAND_DISPLAY,XAUTHORITY,XDG_RUNTIME_DIR,XDG_SESSION_TYPE,QT_QPA_PLATFORM \
    "$PWD/run.sh" "$@"
fi

sample=0
args=()
for a in "$@"; do
  if [ "$a" = "--sample" ]; then sample=1; else args+=("$a"); fi
done

build=build/release
if [ -e "$build" ] && [ ! -w "$build" ]; then
  echo "run.sh: $build belongs to another user (an earlier run as root?); remove it: sudo rm -rf $build" >&2
  exit 1
fi
# Configured once; the build itself configures again when a CMakeLists.txt changes. Qt looks for
# the keyboard library XKB, which the program does not use: not looked for, nothing to report.
if [ ! -f "$build/build.ninja" ]; then
  echo "Configuring the build in $build ..."
  mkdir -p "$build"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZQ_BUILD_TESTS=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_XKB=ON >"$build/configure.log" 2>&1 || {
    cat "$build/configure.log" >&2
    exit 1
  }
fi
if ! ninja -C "$build" -n 2>/dev/null | grep -q '^ninja: no work to do'; then
  # On a terminal ninja shows its progress ("[412/1650] Building ...") on one line; piped into a
  # file it would write a line per step, so there only the failures are shown.
  if [ -t 1 ]; then
    echo "Building the program in $build (the first build takes a while; see README.md) ..."
    cmake --build "$build" -j "$(nproc)"
  else
    echo "Building the program in $build ..."
    cmake --build "$build" -j "$(nproc)" -- --quiet
  fi
fi

if [ "$sample" -eq 1 ]; then
  # The sample installation and everything the window keeps for this run stay in one folder.
  dir="${XDG_CACHE_HOME:-$HOME/.cache}/parcelwick-sample"
  export XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" XDG_CACHE_HOME="$dir/cache" \
    XDG_STATE_HOME="$dir/state" XDG_DOCUMENTS_DIR="$dir/Documents" XDG_DESKTOP_DIR="$dir/Desktop"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
  plans=()
  [ -d corpus ] && plans=("$PWD/corpus")
  "$build/tool/parcelwick-sample" "$dir" "${plans[@]}"
fi
exec "$build/tool/parcelwick" "${args[@]}"
