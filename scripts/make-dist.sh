#!/usr/bin/env bash
# Packs the program folder as one zip that a user unpacks and runs: build/dist/Vornelux-<version>.zip
# holds the folder "Vornelux" with Vornelux.exe, the factory profile and "additional", where the
# set-up wizard finds the plug-ins it copies into games. The binaries are stripped of their
# debugging symbols (their export tables stay).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin="$top/build/win32/bin"
dist="$top/build/dist"
version=$(sed -n 's/.*ProgramVersion = "\(.*\)";.*/\1/p' "$top/app/version.h")

files32=("Vornelux.exe" "additional/Kart Racing PRO/proxy.dlo")
files64=("additional/rFactorPro plugin/VorneluxPlugin_x64.dll" "additional/ETS2 Plugin/VorneluxPlugin_telemetry_x64.dll")
for f in "${files32[@]}" "${files64[@]}" settings.default; do
  [ -f "$bin/$f" ] || { echo "dist: $bin/$f is missing; run 'make build' first" >&2; exit 1; }
done

rm -rf "$dist"
mkdir -p "$dist/Vornelux"
cp "$bin/Vornelux.exe" "$bin/settings.default" "$dist/Vornelux/"
cp -R "$bin/additional" "$dist/Vornelux/"
for f in "${files32[@]}"; do i686-w64-mingw32-strip -s "$dist/Vornelux/$f"; done
for f in "${files64[@]}"; do x86_64-w64-mingw32-strip -s "$dist/Vornelux/$f"; done

zip_name="Vornelux-$version.zip"
(cd "$dist" && zip -q -r -X "$zip_name" Vornelux)
echo "$dist/$zip_name"
