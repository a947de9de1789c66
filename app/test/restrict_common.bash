# Shared by the restriction tests (sourced after run_common.bash, with
# fixtures=restrict): their expected rows are computed by the fixture folder's
# expected_rows.py, in one run of it for all cases of a test.

# queue_rows NAME ARGS...: the rows of $work/NAME.txt are to equal those that
# expected_rows.py computes from ARGS (file names relative to the fixtures).
queue_rows() {
  local name=$1
  shift
  echo "$work/$name.expected $*" >>"$work/expected.jobs"
  echo "$name" >>"$work/expected.names"
}

# compare_queued_rows: computes the queued expected rows and compares.
compare_queued_rows() {
  [ -e "$work/expected.jobs" ] || return 0
  (cd "$data" && python3 expected_rows.py --batch <"$work/expected.jobs")
  local name
  while read -r name; do
    expect_rows "$name" "$work/$name.txt" "$work/$name.expected"
  done <"$work/expected.names"
}
