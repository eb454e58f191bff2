#!/usr/bin/env bash
# Runs every test of the three trees (the Windows ones under Wine) and prints ctest's summary
# of each. Exits non-zero when any test failed.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${1:-$(nproc)}
status=0

run_tree() {
  echo "== tests of build/$1"
  (cd "$top/build/$1" && ctest -j "$jobs" --timeout 300 --output-on-failure)
}

run_tree host || status=1
export -f run_tree
export top jobs
"$top/scripts/wine-session.sh" bash -c 'status=0; run_tree win64 || status=1; run_tree win32 || status=1; exit $status' \
  || status=1
exit $status
