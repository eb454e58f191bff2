#!/usr/bin/env bash
# Builds and runs every benchmark natively and, for the 32-bit program's code, under Wine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${1:-$(nproc)}
mkdir -p "$top/build/bench"
cmake -S "$top" -B "$top/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORNELUX_SANITIZE=OFF >/dev/null
names=$(cd "$top/bench" && ls *_bench.cpp 2>/dev/null | sed 's/\.cpp$//' || true)
[ -n "$names" ] || { echo "no benchmarks"; exit 0; }
for name in $names; do
  cmake --build "$top/build/bench" -j "$jobs" --target "$name" >/dev/null
  cmake --build "$top/build/win32" -j "$jobs" --target "$name" >/dev/null
  echo "== $name (native)"; "$top/build/bench/bench/$name"
  echo "== $name (Wine)"; "$top/scripts/wine-session.sh" "$top/scripts/wine-run.sh" "$top/build/win32/bench/$name.exe"
done
# The whole program under Wine (start to main window, idle cost), each in a fresh prefix.
cmake --build "$top/build/win32" -j "$jobs" --target vornelux_e2e >/dev/null
for script in "$top"/bench/*_bench.py; do
  echo "== $(basename "$script" .py) (Wine)"; python3 "$script"
done
