#!/usr/bin/env bash
# Builds Bravonetta and starts it. Without a dbfile.ini beside the program the
# data root is the program folder; BV_DATA_ROOT names another one.
#
# The build is optimised; its debug information goes to Bravonetta.debug beside the program,
# which keeps a link to it (debuggers and the error reports' stack traces find it there), so
# that starting the program does not load hundreds of megabytes it never reads.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/build.sh" --target Bravonetta
build="${BV_BUILD_DIR:-$here/build}"
program="$build/bin/Bravonetta"
if readelf -S --wide "$program" | grep -q '\.debug_info'; then
  objcopy --only-keep-debug "$program" "$program.debug"
  objcopy --strip-debug --add-gnu-debuglink="$program.debug" "$program" "$program.stripped"
  mv -f "$program.stripped" "$program"
fi
exec "$program" "$@"
