#!/usr/bin/env bash
# Runs a Windows program under Wine with the project's prefix (shared by the 32- and 64-bit
# trees, so named objects cross between them as on Windows). Used as the tests' emulator.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX="${WINEPREFIX:-$top/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec wine "$@"
