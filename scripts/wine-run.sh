#!/usr/bin/env bash
# Runs a Windows program under Wine with the project's prefix (shared by the 32- and 64-bit
# trees, so named objects cross between them as on Windows). Used as the tests' emulator.
# A non-zero exit is also noted in build/wine-exits.log, to tell Wine's own hiccups (a code
# after every test passed) from real failures.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX="${WINEPREFIX:-$top/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
wine "$@"
status=$?
if [ "$status" -ne 0 ]; then
  echo "$(date '+%F %T') exit $status: $*" >>"$top/build/wine-exits.log" 2>/dev/null || true
fi
exit "$status"
