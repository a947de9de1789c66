#!/usr/bin/env bash
# A run split into -range pieces that run side by side, whose results are
# checked and joined with scripts/join-pieces.sh as the README shows, gives
# every row of the whole run, in order, apart from the running index, which
# restarts in every piece; a piece that failed or was killed stops the join
# (fixtures: data/classical, ten variants on chromosome 01 at positions 1000
# to 10000).
fixtures=classical
source "$(dirname "$0")/run_common.bash"

analysis=(-data cohort.gen cohort.sample -frequentist 1 2 -method expected -pheno status -cov_all -hwe)

run whole "${analysis[@]}" -o "$work/whole.txt"
expect_status whole 0

join_pieces=$(cd "$(dirname "$0")/../.." && pwd)/scripts/join-pieces.sh
mkdir -p "$work/pieces"
pieces=("1 01:-2500" "2 01:2501-7000" "3 01:7001-")
for piece in "${pieces[@]}"; do
  set -- $piece
  (
    run "piece-$1" "${analysis[@]}" -range "$2" -o "$work/pieces/piece-$1.txt"
    echo "$status" >"$work/piece-$1.status"
  ) &
done
wait
for piece in "${pieces[@]}"; do
  set -- $piece
  status=$(cat "$work/piece-$1.status")
  expect_status "piece-$1" 0
done

# The README's command: the rows of every piece under one header line, once
# each named piece is checked for its completion line.
if ! bash "$join_pieces" "$work"/pieces/piece-{1..3}.txt >"$work/joined.txt" 2>"$work/join.screen"; then
  fail "join: the completed pieces were not joined: $(cat "$work/join.screen")"
fi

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
if [ "$(awk '$1 !~ /^#/ && $7 == "1"' "$work"/pieces/piece-*.txt | wc -l)" != 3 ]; then
  fail "pieces: every piece's running index should start at 1"
fi

# A piece that failed at its start (its range holds no variant) leaves no
# results file, and one killed while it ran (here while it waits for its
# genotype file) leaves only its .tmp- file: the check names both, and
# nothing is joined.
run piece-4 "${analysis[@]}" -range 01:20000-30000 -o "$work/pieces/piece-4.txt"
expect_status piece-4 255
mkfifo "$work/waiting.gen"
(cd "$data" && exec "$tamsel" -data "$work/waiting.gen" cohort.sample -summary_stats_only \
  -o "$work/pieces/piece-5.txt") >"$work/piece-5.screen" 2>&1 &
killed=$!
for _ in $(seq 1000); do
  compgen -G "$work/pieces/piece-5.txt.tmp-*" >/dev/null && break
  sleep 0.01
done
kill -9 $killed
{ wait $killed; } 2>/dev/null || true
# join_status NAME PIECES...: the join script's status; its output in
# $work/NAME.txt, its messages in $work/NAME.screen.
join_status() {
  local name=$1
  shift
  set +e
  bash "$join_pieces" "$@" >"$work/$name.txt" 2>"$work/$name.screen"
  status=$?
  set -e
}
join_status refused "$work"/pieces/piece-{1..5}.txt
expect_status refused 1
expect_screen refused "$work/pieces/piece-4.txt: is missing: the piece failed at its start or never ran; see its log"
expect_screen refused "$work/pieces/piece-5.txt: stopped while it ran, killed or on an error (only $work/pieces/piece-5.txt.tmp-"
expect_no_screen refused "piece-3"
if [ -s "$work/refused.txt" ]; then
  fail "refused: the join wrote rows"
fi
# A complete run of the piece before the killed one does not hide the kill;
# the leftover of a kill before a complete run is no fault.
cp "$work/pieces/piece-3.txt" "$work/pieces/piece-5.txt"
touch -d '1 hour ago' "$work/pieces/piece-5.txt"
join_status stale "$work"/pieces/piece-{3,5}.txt
expect_status stale 1
expect_screen stale "$work/pieces/piece-5.txt: a later run of the piece stopped while it ran"
touch -d '2 hours ago' "$work"/pieces/piece-5.txt.tmp-*
join_status rerun "$work"/pieces/piece-{3,5}.txt
expect_status rerun 0

finish
