# Shared by the command-line tests: runs tamsel on a table of cases and compares
# each run's standard output and exit status with the expected ones.
#
# Usage inside a test script:  source "$2/golden.bash" "$1" "$2"
#   run_case NAME STATUS ARGS...   expects the output in $DATA/NAME.out; when
#                                  PREPARE is set, it is evaluated in the case's
#                                  folder first (to create files)
#   finish                         exits non-zero when any case failed
# Every case runs in a fresh empty folder; the time stamps in analysis names are
# masked as YYYY-MM-DD HH:MM:SS before comparing.
set -u
TAMSEL=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
DATA=$(cd "$2" && pwd)
FAILURES=0
WORK_ROOT=$(mktemp -d)
trap 'rm -rf "$WORK_ROOT"' EXIT

mask_times() {
  sed -E 's/[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}/YYYY-MM-DD HH:MM:SS/g'
}

# new_workdir: makes and enters an empty folder for the next case.
new_workdir() {
  WORK=$(mktemp -d "$WORK_ROOT/case.XXXXXX")
  cd "$WORK" || exit 1
}

# compare_output NAME ACTUAL_FILE: ACTUAL_FILE (masked) must equal $DATA/NAME.out byte for byte.
compare_output() {
  local name=$1 actual=$2
  if ! mask_times < "$actual" | cmp -s - "$DATA/$name.out"; then
    echo "FAIL $name: output differs from $DATA/$name.out"
    mask_times < "$actual" | diff "$DATA/$name.out" - | head -20
    FAILURES=$((FAILURES + 1))
  fi
}

run_case() {
  local name=$1 expected_status=$2
  shift 2
  new_workdir
  eval "${PREPARE:-}"
  "$TAMSEL" "$@" > stdout.txt 2> stderr.txt
  local status=$?
  if [ "$status" != "$expected_status" ]; then
    echo "FAIL $name: exit status $status, expected $expected_status"
    FAILURES=$((FAILURES + 1))
  fi
  compare_output "$name" stdout.txt
}

finish() {
  if [ "$FAILURES" -ne 0 ]; then
    echo "$FAILURES check(s) failed"
    exit 1
  fi
  exit 0
}
