#!/usr/bin/env bash
# Starts Vornelux.exe under Wine (inside scripts/wine-session.sh) and shows its log afterwards.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/wine-run.sh" "$top/build/win32/bin/Vornelux.exe" || true
user_folder="$WINEPREFIX/drive_c/users/$(whoami)/AppData/Roaming/Vornelux"
if [ -f "$user_folder/lastlog.txt" ]; then
  echo "== $user_folder/lastlog.txt"
  cat "$user_folder/lastlog.txt"
else
  echo "no log file in $user_folder" >&2
  exit 1
fi
