# Shared by the end-to-end runs of the classical tests on data/classical
# (sourced after run_common.bash, not run by itself).

# analyse NAME ARGS...: runs tamsel on the fixture with the given test options
# and expects status 0; results in $work/NAME.txt, screen in $work/NAME.screen.
analyse() {
  local name=$1
  shift
  run "$name" -data cohort.gen cohort.sample -o "$work/$name.txt" "$@"
  expect_status "$name" 0
}

# check NAME PYTHON-EXPRESSIONS...: see check_results (run_common.bash).
check() {
  check_results "$@"
}
