#!/usr/bin/env bash
# A run split into -range pieces that run side by side, whose results are
# joined with the command the README shows, gives every row of the whole run,
# in order, apart from the running index, which restarts in every piece
# (fixtures: data/classical, ten variants on chromosome 01 at positions 1000
# to 10000).
fixtures=classical
source "$(dirname "$0")/run_common.bash"

analysis=(-data cohort.gen cohort.sample -frequentist 1 2 -method expected -pheno status -cov_all -hwe)

run whole "${analysis[@]}" -o "$work/whole.txt"
expect_status whole 0

pieces=("1 01:-2500" "2 01:2501-7000" "3 01:7001-")
for piece in "${pieces[@]}"; do
  set -- $piece
  (
    run "piece-$1" "${analysis[@]}" -range "$2" -o "$work/piece-$1.txt"
    echo "$status" >"$work/piece-$1.status"
  ) &
done
wait
for piece in "${pieces[@]}"; do
  set -- $piece
  status=$(cat "$work/piece-$1.status")
  expect_status "piece-$1" 0
  if ! grep -q '^# Completed successfully' "$work/piece-$1.txt"; then
    fail "piece-$1: the piece did not complete"
  fi
done

# The README's command: the rows of every piece under one header line.
awk '/^#/ { next } !header_of[FILENAME]++ { if (header_seen++) next } { print }' "$work"/piece-*.txt >"$work/joined.txt"

# without_index FILE: the column names and rows of FILE without the index column.
without_index() {
  rows "$1" | awk 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i == "index") column = i } { $column = ""; print }'
}
if ! diff <(without_index "$work/whole.txt") <(without_index "$work/joined.txt") >"$work/joined.diff"; then
  fail "joined: the pieces' rows differ from the whole run's"
  sed 's/^/    | /' "$work/joined.diff" | head -n 20
fi
if [ "$(rows "$work/whole.txt" | wc -l)" != 11 ]; then
  fail "whole: expected a header and 10 rows"
fi
# Each piece counts its own variants from 1.
if [ "$(awk '$1 !~ /^#/ && $7 == "1"' "$work"/piece-*.txt | wc -l)" != 3 ]; then
  fail "pieces: every piece's running index should start at 1"
fi

finish
