#!/bin/bash
# Installs what is missing, builds, and starts the program. Without a configured database it
# runs on its own private MariaDB server with the demo property (login DEMO / DEMO).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVELMOR_BUILD_TESTS=OFF -DVELMOR_BUILD_BENCH=OFF >/dev/null
cmake --build "$top/build-release" --target velmor
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting on a virtual one (xvfb-run)." >&2
  exec xvfb-run -a -s "-screen 0 1366x768x24" "$top/build-release/app/velmor" "$@"
fi
exec "$top/build-release/app/velmor" "$@"
