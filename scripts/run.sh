#!/usr/bin/env bash
# Builds Bravonetta and starts it. Without a dbfile.ini beside the program the
# data root is the program folder; BV_DATA_ROOT names another one.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/build.sh" --target Bravonetta
build="${BV_BUILD_DIR:-$here/build}"
exec "$build/bin/Bravonetta" "$@"
