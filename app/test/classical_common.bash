# Shared by the end-to-end runs of the classical tests on data/classical
# (sourced after run_common.bash, not run by itself).

# The Python interpreter itself, found once: a version manager's launcher in
# front of it can take seconds for every start.
python=$(python3 -c 'import sys; print(sys.executable)')

# analyse NAME ARGS...: runs tamsel on the fixture with the given test options
# and expects status 0; results in $work/NAME.txt, screen in $work/NAME.screen.
analyse() {
  local name=$1
  shift
  run "$name" -data cohort.gen cohort.sample -o "$work/$name.txt" "$@"
  expect_status "$name" 0
}

# check NAME PYTHON-EXPRESSIONS...: each expression must hold. In them,
# v(rsid, column) is a result value (a float, or the text for "comment"
# and "NA"), finite(rsid, column) and missing(rsid, column) tell whether it
# is a finite number or NA/nan, columns is the list of column names, rows
# the number of rows.
check() {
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
