#!/usr/bin/env bash
# Checks a plug-in library as its game sees it: the file's format, that it exports exactly the
# given names (undecorated), and that it imports from nothing but DLLs of Windows itself (the
# compiler's run-time is linked in).
# Usage: check_plugin_tables.sh objdump library format export...
set -euo pipefail
objdump=$1 library=$2 format=$3
shift 3

[ -f "$library" ] || { echo "missing: $library"; exit 1; }
header=$("$objdump" -f "$library")
grep -q "file format $format\$" <<<"$header" || { echo "$library is not $format:"; echo "$header"; exit 1; }

tables=$("$objdump" -p "$library")
exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p' <<<"$tables" | sort)
expected=$(printf '%s\n' "$@" | sort)
if [ "$exports" != "$expected" ]; then
  echo "exports of $library differ (< expected, > found):"
  diff <(echo "$expected") <(echo "$exports") || true
  exit 1
fi

status=0
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$tables")
[ -n "$imports" ] || { echo "no import table found in $library"; exit 1; }
while read -r dll; do
  case "${dll,,}" in
    kernel32.dll | msvcrt.dll | ntdll.dll | user32.dll | advapi32.dll) ;;
    *) echo "$library imports from $dll"; status=1 ;;
  esac
done <<<"$imports"
exit $status
