#!/usr/bin/env bash
# Builds everything and runs every test through CTest, offscreen; then the window and report
# tests once more under a Spanish system locale (es_ES.UTF-8), where the C library writes
# "1,5" for one and a half: the program must read and show numbers the same either way.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/build.sh"
build="${BV_BUILD_DIR:-$here/build}"
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
# The tests that show windows or print: the widgets, the report engine and the program's
# reports, the real program's start-up, and every window test of the subsystems.
spanish='^test_(widgets|report|reports|app)\.|^test_data\.FormatFloat\.|Window|Ventana'
BV_TEST_LOCALE=es_ES.UTF-8 ctest --output-on-failure -j "$(nproc)" -R "$spanish" "$@"
