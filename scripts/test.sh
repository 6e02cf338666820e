#!/usr/bin/env bash
# Builds everything and runs every test through CTest, offscreen: once under the C locale, then
# once more under the Spanish system locale firms run (es_ES.UTF-8, which install-deps.sh
# generates), where the C library writes "1,5" for one and a half. Anything that reads, shows,
# prints or writes a number or a date must come out the same either way, so the whole suite
# runs under both.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/build.sh"
build="${BV_BUILD_DIR:-$here/build}"
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
BV_TEST_LOCALE=es_ES.UTF-8 ctest --output-on-failure -j "$(nproc)" "$@"
