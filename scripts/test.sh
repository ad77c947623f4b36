#!/bin/bash
# Installs what is missing, builds, and runs the whole test suite with ctest. The suite starts
# its own private MariaDB server; a private D-Bus session with an unlocked keyring stands in
# for the desktop's credential store.
#   scripts/test.sh              normal build (build-test/)
#   scripts/test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan/)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# The build cache is shared between clones of the tree: paths are taken relative to the top.
export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
"$top/scripts/install-deps.sh"

build="$top/build-test"
options=(-DCMAKE_BUILD_TYPE=Debug -DVELMOR_WERROR=ON)
if [ "${1:-}" = "--sanitize" ]; then
  build="$top/build-asan"
  options=(-DCMAKE_BUILD_TYPE=Debug -DVELMOR_WERROR=ON -DVELMOR_SANITIZE=ON)
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$top/scripts/lsan-suppressions.txt"
fi
cmake -S "$top" -B "$build" -G Ninja "${options[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"

cd "$build"
# The keyring lives in a folder of the run's own, never in the user's real one.
keyring_home=$(mktemp -d)
trap 'rm -rf "$keyring_home"' EXIT
XDG_DATA_HOME="$keyring_home" dbus-run-session -- bash -c '
  printf %s velmor-test-keyring | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
  ctest --output-on-failure -j "$(nproc)"
'
