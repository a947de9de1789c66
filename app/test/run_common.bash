# Shared by the end-to-end tests (sourced, not run by itself):
#   source "$(dirname "$0")/run_common.bash"
# Arguments of every test: $1 the tamsel binary, $2 the app/test/data folder.
# $data is the fixture folder data/$fixtures (set fixtures before sourcing;
# "run" by default), $data_root the data folder itself.
set -euo pipefail
tamsel=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
data_root=$(cd "$2" && pwd)
data=$(cd "$data_root/${fixtures:-run}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run NAME ARGS...: runs tamsel in the fixture folder, or in $run_folder
# where a test sets it (so messages show the short file names); the screen
# goes to $work/NAME.screen, the status to $status (124 for a run that had
# not ended after five minutes, which is stopped).
run() {
  local name=$1
  shift
  set +e
  (cd "${run_folder:-$data}" && timeout 300 "$tamsel" "$@") >"$work/$name.screen" 2>&1
  status=$?
  set -e
}

# advised NAME PREFIX END: what the screen of run NAME writes after PREFIX
# on the first line that holds it, up to END (or to the end of the line),
# without a final full stop.
advised() {
  local line
  line=$(grep -F -- "$2" "$work/$1.screen" | head -n 1)
  line=${line#*"$2"}
  [ -z "$3" ] || line=${line%%"$3"*}
  printf '%s' "${line%.}"
}

# without OPTION ARGS...: sets $kept to ARGS without any use of OPTION: the
# option, the word after it, and the words after that up to the next one
# written as options are (a dash and a letter, then letters, digits and
# underscores: a file name such as "-part a.gen" is a value).
without() {
  local option=$1 skipping=0
  shift
  kept=()
  for word in "$@"; do
    if [ "$word" = "$option" ]; then
      skipping=2
    elif [ "$skipping" = 2 ]; then
      skipping=1
    elif [ "$skipping" = 1 ] && [[ ! "$word" =~ ^-[a-zA-Z][a-zA-Z0-9_]*$ ]]; then
      :
    else
      skipping=0
      kept+=("$word")
    fi
  done
}

# The column-name line and result rows of a results file, without comments.
rows() {
  grep -v '^#' "$1" || true
}

expect_status() {  # NAME EXPECTED
  if [ "$status" != "$2" ]; then
    fail "$1: exit status $status, expected $2"
    sed 's/^/    | /' "$work/$1.screen" | tail -n 15
  fi
}

# screen_holds NAME TEXT: whether the screen of run NAME holds TEXT as it stands.
screen_holds() {
  local screen
  screen=$(cat "$work/$1.screen"; echo x)  # the x keeps trailing line ends
  [[ "$screen" == *"$2"* ]]
}

expect_screen() {  # NAME TEXT: the screen holds TEXT (fixed string, may span lines)
  if ! screen_holds "$1" "$2"; then
    fail "$1: screen lacks: $2"
    sed 's/^/    | /' "$work/$1.screen" | tail -n 15
  fi
}

expect_no_screen() {  # NAME TEXT: the screen does not hold TEXT
  if screen_holds "$1" "$2"; then
    fail "$1: screen should not hold: $2"
  fi
}

# refused NAME TEXT ARGS...: the run ends with status 255 before the first
# variant, shows TEXT and writes no results.
refused() {
  local name=$1 text=$2
  shift 2
  run "$name" "$@" -o "$work/$name.txt"
  expect_status "$name" 255
  expect_screen "$name" "$text"
  expect_no_screen "$name" "Analyzing Data"
  [ ! -e "$work/$name.txt" ] || fail "$name: a refused run wrote results"
}

# expect_rows NAME RESULTS-FILE EXPECTED-ROWS-FILE: the column names and the
# rows of the results file match the expected ones: numbers within the
# rounding of the 6 significant digits that a results file holds (relative
# 1e-5, absolute 1e-9 for values that are 0 up to rounding residue), every
# other field exactly.
expect_rows() {
  if ! awk -v expected_file="$3" '
    function number(x) { return x ~ /^[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)?$/ }
    function near(a, e) { d = a - e; if (d < 0) d = -d; m = e < 0 ? -e : e; return d <= 1e-5 * m + 1e-9 }
    {
      line = $0
      if ((getline wanted < expected_file) <= 0) { print "extra row: " line; bad = 1; next }
      n = split(line, got); m = split(wanted, want)
      same = (n == m)
      for (i = 1; same && i <= n; ++i) {
        if (number(got[i]) && number(want[i])) { same = near(got[i] + 0, want[i] + 0) }
        else { same = (got[i] == want[i]) }
      }
      if (!same) { print "got:      " line; print "expected: " wanted; bad = 1 }
    }
    END {
      while ((getline wanted < expected_file) > 0) { print "missing row: " wanted; bad = 1 }
      exit bad
    }' <(rows "$2") >"$work/$1.diff"; then
    fail "$1: result rows differ from $(basename "$3")"
    sed 's/^/    | /' "$work/$1.diff" | head -n 20
  fi
}

# expect_same_rows_but NAME RESULTS-FILE REFERENCE-RESULTS-FILE PATTERN: as
# expect_same_rows, without the columns whose names match the extended
# regular expression PATTERN (fit times, say, which differ from run to run).
expect_same_rows_but() {
  local drop='
    NR == 1 { for (i = 1; i <= NF; ++i) keep[i] = $i !~ pattern }
    { line = ""; for (i = 1; i <= NF; ++i) if (keep[i]) line = line " " $i; print line }'
  if ! diff <(rows "$2" | awk -v pattern="$4" "$drop") <(rows "$3" | awk -v pattern="$4" "$drop") >"$work/$1.diff"; then
    fail "$1: result rows differ from those of $(basename "$3")"
    sed 's/^/    | /' "$work/$1.diff" | head -n 20
  fi
}

# expect_same_rows NAME RESULTS-FILE REFERENCE-RESULTS-FILE: the two results
# files hold identical column names and rows, character for character.
expect_same_rows() {
  if ! diff <(rows "$2") <(rows "$3") >"$work/$1.diff"; then
    fail "$1: result rows differ from those of $(basename "$3")"
    sed 's/^/    | /' "$work/$1.diff" | head -n 20
  fi
}

# check_twin NAME TWIN FILE SAMPLES ARGS...: a summaries run on FILE (with
# ARGS) succeeds and its rows equal those of the same run on the GEN file
# TWIN, whether read in one chunk or several. The twin is run once per script.
check_twin() {
  local name=$1 twin=$2 file=$3 samples=$4
  shift 4
  local twin_rows="$work/${twin%.gen}.txt"
  if [ ! -e "$twin_rows" ]; then
    run "${twin%.gen}" -data "$twin" "$samples" -summary_stats_only -o "$twin_rows"
    expect_status "${twin%.gen}" 0
  fi
  local chunk chunk_args
  for chunk in default 2; do
    chunk_args=()
    [ "$chunk" = default ] || chunk_args=(-chunk "$chunk")
    run "$name-$chunk" -data "$file" "$samples" "$@" -summary_stats_only "${chunk_args[@]}" -o "$work/$name-$chunk.txt"
    expect_status "$name-$chunk" 0
    expect_same_rows "$name-$chunk" "$work/$name-$chunk.txt" "$twin_rows"
  done
}

# Golden cases: the whole standard output of a run and its exit status are
# compared with expected ones; time stamps in analysis names are masked as
# YYYY-MM-DD HH:MM:SS first.
mask_times() {
  sed -E 's/[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}/YYYY-MM-DD HH:MM:SS/g'
}

# new_workdir: makes and enters an empty folder for the next case.
new_workdir() {
  cd "$(mktemp -d "$work/case.XXXXXX")"
}

# compare_output NAME ACTUAL-FILE: ACTUAL-FILE (masked) must equal
# $data_root/NAME.out byte for byte.
compare_output() {
  local name=$1 actual=$2
  if ! mask_times <"$actual" | cmp -s - "$data_root/$name.out"; then
    fail "$name: output differs from $data_root/$name.out"
    mask_times <"$actual" | diff "$data_root/$name.out" - | head -n 20 || true
  fi
}

# compare_log NAME LOG-FILE: the log repeats what the screen showed and the
# error that ended the run: $data_root/NAME.out followed by NAME.err.
compare_log() {
  local name=$1 actual=$2
  if ! mask_times <"$actual" | cmp -s - <(cat "$data_root/$name.out" "$data_root/$name.err" 2>/dev/null); then
    fail "$name: the log differs from $data_root/$name.out and .err"
    mask_times <"$actual" | diff <(cat "$data_root/$name.out" "$data_root/$name.err" 2>/dev/null) - | head -n 20 || true
  fi
}

# compare_errors NAME ACTUAL-FILE: ACTUAL-FILE (masked) must equal
# $data_root/NAME.err byte for byte, or be empty when there is no such file.
compare_errors() {
  local name=$1 actual=$2
  if [ -e "$data_root/$name.err" ]; then
    if ! mask_times <"$actual" | cmp -s - "$data_root/$name.err"; then
      fail "$name: standard error differs from $data_root/$name.err"
      mask_times <"$actual" | diff "$data_root/$name.err" - | head -n 20 || true
    fi
  elif [ -s "$actual" ]; then
    fail "$name: unexpected standard error:"
    head -n 20 "$actual"
  fi
}

# run_case NAME STATUS ARGS...: runs tamsel in a fresh empty folder (left as
# the current folder) and expects status STATUS, the standard output in
# $data_root/NAME.out and the standard error (where the message of an error
# that ends the run goes) in $data_root/NAME.err, or none without that file.
# When PREPARE is set, it is evaluated in the folder first (to create files).
run_case() {
  local name=$1 expected_status=$2
  shift 2
  new_workdir
  eval "${PREPARE:-}"
  set +e
  "$tamsel" "$@" >stdout.txt 2>stderr.txt
  local status=$?
  set -e
  if [ "$status" != "$expected_status" ]; then
    fail "$name: exit status $status, expected $expected_status"
  fi
  if [ -n "${SPLIT_GOLDEN:-}" ]; then
    if cat stdout.txt stderr.txt | mask_times | cmp -s - "$data_root/$name.out"; then
      mask_times <stdout.txt >"$data_root/$name.out"
      if [ -s stderr.txt ]; then mask_times <stderr.txt >"$data_root/$name.err"; fi
    else
      echo "SPLIT: $name differs"
    fi
  fi
  compare_output "$name" stdout.txt
  compare_errors "$name" stderr.txt
}

# The Python interpreter itself, found once: a version manager's launcher in
# front of it can take seconds for every start.
python=$(python3 -c 'import sys; print(sys.executable)')

# check_results NAME PYTHON-EXPRESSIONS...: each expression must hold. In them,
# v(rsid, column) is a result value (a float, or the text for "comment"
# and "NA"), finite(rsid, column) and missing(rsid, column) tell whether it
# is a finite number or NA/nan, columns is the list of column names, rows
# the number of rows.
check_results() {
  local name=$1
  shift
  "$python" - "$work/$name.txt" "$name" "$@" <<'EOF' || failures=$((failures + 1))
import math, sys
path, name, checks = sys.argv[1], sys.argv[2], sys.argv[3:]
lines = [line.split() for line in open(path) if not line.startswith("#")]
columns, body = lines[0], lines[1:]
rows = len(body)
by_rsid = {row[columns.index("rsid")]: row for row in body}
def v(rsid, column):
    text = by_rsid[rsid][columns.index(column)]
    try:
        return float(text) if column != "comment" else text
    except ValueError:
        return text
def near(x, expected, relative):
    return isinstance(x, float) and abs(x - expected) <= relative * abs(expected)
def finite(rsid, column):
    x = v(rsid, column)
    return isinstance(x, float) and math.isfinite(x)
def missing(rsid, column):
    return v(rsid, column) in ("NA", "nan")
ok = True
for expression in checks:
    try:
        result = eval(expression)
    except Exception as error:
        result = "%s: %s" % (type(error).__name__, error)
    if result is not True:
        print("FAIL: %s: %s (%s)" % (name, expression, result))
        ok = False
sys.exit(0 if ok else 1)
EOF
}

finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
  fi
  echo "all passed"
}
