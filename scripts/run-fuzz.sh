#!/usr/bin/env bash
# The long fuzz pass: every fuzz test of the host tree (the decoders of the games' datagrams,
# shared memory, InSim stream and session info, the settings files, the output functions) with
# FUZZ_INPUTS inputs each (1,000,000 unless set) under AddressSanitizer and UBSan, up to JOBS
# at a time. Prints each test's result and time; exits non-zero when any failed.
# The project's own fixed-seed harness (tests/games/fuzzer.h): VORNELUX_FUZZ_SEED picks
# another sequence. The short pass of the same tests runs in every `make test`.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${1:-$(nproc)}
inputs=${FUZZ_INPUTS:-1000000}
tests="$top/build/host/tests"
out="$top/build/fuzz"
rm -rf "$out" && mkdir -p "$out"
# The settings files are written and read for every input: a memory-backed folder if there is one.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
export VORNELUX_FUZZ_ITERATIONS=$inputs

cases=()
for binary in "$tests"/test_*_fuzz; do
  [ -x "$binary" ] || continue
  suite=""
  while IFS= read -r line; do
    case "$line" in
      " "*) cases+=("$binary ${suite}${line#"${line%%[! ]*}"}") ;;
      *) suite=$line ;;
    esac
  done < <("$binary" --gtest_list_tests)
done
[ ${#cases[@]} -gt 0 ] || { echo "no fuzz tests in $tests: run make build first" >&2; exit 1; }
echo "== ${#cases[@]} fuzz tests, $inputs inputs each, $jobs at a time (outputs in $out)"

run_case() {  # binary test
  local name=${2//\//_} started=$SECONDS
  if "$1" --gtest_filter="$2" >"$out/$name.txt" 2>&1; then
    echo "PASS $2 ($((SECONDS - started)) s)"
  else
    echo "FAIL $2 ($((SECONDS - started)) s): see $out/$name.txt"
    return 1
  fi
}
export -f run_case
export out

printf '%s\n' "${cases[@]}" | xargs -P "$jobs" -L 1 bash -c 'run_case "$0" "$1"'
status=$?
[ $status -eq 0 ] && echo "== every fuzz test passed" || echo "== a fuzz test failed"
exit $status
