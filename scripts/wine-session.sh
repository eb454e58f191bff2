#!/usr/bin/env bash
# Runs a command with the project's Wine prefix ready, a persistent wineserver, and an X
# display (a private Xvfb when none is set, since there is no desktop on a build machine).
# Usage: scripts/wine-session.sh command [args...]
#
# One session at a time per prefix: a session ends by stopping the prefix's wineserver, and
# that ends every Windows process of another session on the same prefix, each with status 0
# as if it had passed. So a second session (`make bench` during `make test`, say) waits for
# the first to end, and a session started inside a session runs in that one.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${VORNELUX_WINE_SESSION:-}" ]; then
  exec "$@"
fi
if [ -z "${VORNELUX_WINE_SESSION_LOCKED:-}" ]; then
  mkdir -p "$top/build"
  VORNELUX_WINE_SESSION_LOCKED=1 exec flock -o "$top/build/wine-session.lock" "$0" "$@"
fi
unset VORNELUX_WINE_SESSION_LOCKED
export VORNELUX_WINE_SESSION=1
export WINEPREFIX="$top/build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

xvfb_pid=""
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  exec 3< <(Xvfb -displayfd 1 -nolisten tcp -screen 0 1280x1024x24 2>/dev/null & echo "pid $!"; wait)
  read -r _ xvfb_pid <&3
  read -r display <&3
  export DISPLAY=":$display"
fi

if [ ! -f "$WINEPREFIX/.vornelux-ready" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.vornelux-ready"
fi
# There is no window manager on a build machine: windows that Wine leaves to one wait for it
# (about 2 s at every destruction), so Wine places its windows itself.
if [ ! -f "$WINEPREFIX/.vornelux-unmanaged" ]; then
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.vornelux-unmanaged"
fi
wineserver -p
# Start Wine's own services now, detached from any output: started by a test instead, they
# would inherit its output pipe and ctest would wait for them to close it.
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
"$@"
