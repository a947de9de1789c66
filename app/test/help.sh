#!/usr/bin/env bash
# -help and -print_parameter_spec print their listings (banner, usage line,
# groups in declaration order aligned on one column, wrapped at column 120,
# hidden options left out) and end with status 0 without opening a log.
source "$(dirname "$0")/run_common.bash"
run_case help 0 -help
run_case help 0 -log run.log -help -data
[ ! -e run.log ] || fail "-help opened the log file"
run_case parameter_spec 0 -print_parameter_spec
run_case parameter_spec 0 -o x -print_parameter_spec -nonsense
finish
