#!/usr/bin/env bash
# Results database (-odb), read back with independent clients (the sqlite3
# command line and Python's sqlite3 module): analyses added one after another and
# at the same time by two or three processes hold what the same runs write to
# -o; a duplicate analysis, a failed run and a run killed while writing leave
# the file sound and the other analyses intact; a run refused or killed
# before its first rows leaves its names to the corrected run.
source "$(dirname "$0")/run_common.bash"
classical="-data $data_root/classical/cohort.gen $data_root/classical/cohort.sample -frequentist 1 -method expected -pheno bmi"
compare="$data_root/db_view_matches_file.py"

# query DATABASE SQL: the rows of the query, values separated by "|".
query() {
  sqlite3 -batch -cmd ".nullvalue NULL" "$1" "$2"
}

expect_equal() {  # WHAT ACTUAL EXPECTED
  if [ "$2" != "$3" ]; then
    fail "$1: got"$'\n'"$2"$'\n'"expected"$'\n'"$3"
  fi
}

# view_matches_file NAME DATABASE (ANALYSIS RESULTS-FILE)...: the results
# view of each analysis holds what its results file holds.
view_matches_file() {
  local name=$1
  shift
  if ! python3 -S "$compare" "$@" >"$work/$name.diff"; then
    fail "$name: the views differ from the results files"
    sed 's/^/    | /' "$work/$name.diff"
  fi
}

# A GEN file of N variants for the six samples of a.sample.
make_gen() {  # N FILE
  awk -v n="$1" 'BEGIN {
    split("1 0 0|0 1 0|0 0 1|0.2 0.6 0.2", calls, "|")
    for (i = 1; i <= n; ++i) {
      line = sprintf("01 SNP%d rs%d %d A G", i, i, i * 10)
      for (s = 0; s < 6; ++s) line = line " " calls[(i * 7 + s * 3) % 4 + 1]
      print line
    }
  }' >"$2"
}

# As a new user would: two analyses into one file, listed by the sqlite3
# command line, each view holding what the same run writes to -o.
new_workdir
for name in first second; do
  run "$name" $classical -odb "$PWD/results.db" -analysis_name "$name"
  expect_status "$name" 0
  run "$name.flat" $classical -o "$PWD/$name.txt" -analysis_name "$name"
  expect_status "$name.flat" 0
done
view_matches_file new_user results.db first first.txt second second.txt
second_id=$(query results.db "SELECT id FROM AnalysisView WHERE name == 'second'")
expect_equal "analyses" "$(sqlite3 results.db "SELECT id, name, \"table\", tool FROM AnalysisView")" \
  "4|first|Analysis4View|tamsel v1.0.0
$second_id|second|Analysis${second_id}View|tamsel v1.0.0"
expect_equal "status" "$(query results.db "SELECT analysis, status, completed IS NOT NULL FROM AnalysisStatusView")" \
  "first|successfully completed|1
second|successfully completed|1"
# The options given on the command line are recorded with the analysis.
expect_equal "options" "$(query results.db "SELECT variable, value FROM EntityDataView WHERE name == 'first' AND \
  variable IN ( '-frequentist', '-pheno', '-analysis_name', '-chunk' ) ORDER BY variable")" \
  "-analysis_name|first (user-supplied)
-frequentist|1 (user-supplied)
-pheno|bmi (user-supplied)"
# The variants are shared by the analyses.
expect_equal "variants" "$(query results.db "SELECT count(*), count( DISTINCT rsid ) FROM Variant")" "10|10"
expect_equal "shared variants" "$(query results.db "SELECT count(*) FROM Analysis4 A INNER JOIN Analysis${second_id} B \
  ON A.variant_id == B.variant_id AND A.rowid == B.rowid")" "10"

# A second analysis of the same name and description is refused and changes nothing.
run duplicate $classical -odb "$PWD/results.db" -analysis_name first -analysis_description "same"
expect_status duplicate 0
run duplicate $classical -odb "$PWD/results.db" -analysis_name first -analysis_description "same"
expect_status duplicate 255
expect_screen duplicate '!! Error (genfile::BadArgumentError): In argument(s) analysis_name="first" to function kelso::DBOutputter::store_metadata(): An analysis with name "first" and description "same" already exists'
expect_equal "after the duplicate" "$(query results.db "SELECT count(*) FROM AnalysisStatus")" "3"

# A table of the user's choosing.
run named $classical -odb "$PWD/results.db" -analysis_name named -table_name my_results
expect_status named 0
expect_equal "named table" "$(query results.db "SELECT \"table\" FROM AnalysisView WHERE name == 'named'")" \
  "my_resultsView"
run named.flat $classical -o "$PWD/named.txt" -analysis_name named
view_matches_file named results.db named named.txt

# A table that another analysis owns, or the shared schema, is refused
# before anything is written: no rows are mixed, no analysis is added.
status_rows=$(query results.db "SELECT count(*) FROM AnalysisStatus")
for taken in "Analysis4|the table \"Analysis4\" belongs to analysis 4 (\"first\")" \
  "MY_RESULTS|the table \"MY_RESULTS\" belongs to analysis" \
  "VariantView|the table \"VariantView\" belongs to the schema that all analyses share"; do
  table=${taken%%|*}
  run "taken-$table" $classical -odb "$PWD/results.db" -analysis_name "taken $table" -table_name "$table"
  expect_status "taken-$table" 255
  expect_screen "taken-$table" "!! Error (genfile::BadArgumentError): In argument(s) table_name=\"$table\" to function kelso::DBOutputter::claim_results_table(): The results table \"$table\" cannot be made in \"$PWD/results.db\": ${taken#*|}"
done
expect_equal "after the taken tables" "$(query results.db "SELECT count(*) FROM AnalysisStatus")" "$status_rows"
view_matches_file taken results.db first first.txt named named.txt

# A run that fails on its data keeps the rows it computed (the two variants
# before the broken line, read one chunk at a time) but is not completed.
run failed -data a_broken.gen a.sample -summary_stats_only -chunk 1 -odb "$PWD/results.db" -analysis_name failed
expect_status failed 255
failed_id=$(query results.db "SELECT id FROM AnalysisView WHERE name == 'failed'")
expect_equal "failed run" "$(query results.db "SELECT status, completed, ( SELECT count(*) FROM Analysis$failed_id ) \
  FROM AnalysisStatusView WHERE analysis == 'failed'" 2>&1)" "incomplete|NULL|2"
expect_equal "integrity" "$(query results.db "PRAGMA integrity_check")" "ok"

# A run refused before its first variant (an option that the sample data
# leave without effect, a covariate the file lacks, a list that keeps no
# sample) leaves nothing in the database, and its corrected run takes the
# same table, analysis name and description.
# NAME|OPTIONS OF THE REFUSED RUN|OPTIONS OF THE CORRECTED RUN
printf 's999\n' >nobody.txt
base="-data $data_root/classical/cohort.gen $data_root/classical/cohort.sample -frequentist 1 -method expected"
reruns=(
  "raw_phenotypes|-pheno status -use_raw_phenotypes|-pheno status"
  "unknown_covariate|-pheno bmi -cov_names weight|-pheno bmi -cov_names age"
  "list_keeps_nobody|-pheno bmi -include_samples $PWD/nobody.txt|-pheno bmi"
)
for rerun in "${reruns[@]}"; do
  IFS='|' read -r name refused corrected <<<"$rerun"
  names=(-odb "$PWD/results.db" -table_name "$name" -analysis_name "$name" -analysis_description "rerun")
  before=$(query results.db "SELECT count(*) FROM AnalysisStatus")
  run "$name-refused" $base $refused "${names[@]}"
  expect_status "$name-refused" 255
  expect_equal "$name: analyses after the refusal" "$(query results.db "SELECT count(*) FROM AnalysisStatus")" "$before"
  expect_equal "$name: its names after the refusal" "$(query results.db "SELECT count(*) FROM Entity WHERE name == \
    '$name' UNION ALL SELECT count(*) FROM EntityData WHERE value == '${name}View'")" $'0\n0'
  run "$name" $base $corrected "${names[@]}"
  expect_status "$name" 0
  expect_equal "$name: the corrected run" "$(query results.db "SELECT A.\"table\", S.status, ( SELECT count(*) FROM \
    ${name}View ) FROM AnalysisView A INNER JOIN AnalysisStatus S ON S.analysis_id == A.id WHERE A.name == '$name'")" \
    "${name}View|successfully completed|10"
done

# Two live runs never share a table: a run that has begun but not written
# (held here reading its sample list from a pipe) does not hold its table
# name; another run takes it, and the first is refused when it comes to
# write its rows, leaving nothing behind. A run killed before its first
# rows holds no name either.
mkfifo waiting.txt killed.txt
"$tamsel" $classical -exclude_samples waiting.txt -odb results.db -table_name shared -analysis_name waiting \
  >waiting.screen 2>&1 &
waiting=$!
"$tamsel" $classical -exclude_samples killed.txt -odb results.db -table_name freed -analysis_name killed \
  >killed.screen 2>&1 &
killed=$!
# Opened for reading too, so that opening never waits for a run.
exec 7<>waiting.txt 8<>killed.txt
until [ "$(query results.db "SELECT count(*) FROM Entity WHERE name IN ( 'waiting', 'killed' )" 2>/dev/null)" = 2 ]; do
  if ! kill -0 $waiting 2>/dev/null || ! kill -0 $killed 2>/dev/null; then
    fail "a run that should wait for its sample list ended"
    break
  fi
  sleep 0.05
done
kill -9 $killed
{ wait $killed; } 2>/dev/null || true
exec 8>&-
run writing $classical -odb "$PWD/results.db" -table_name shared -analysis_name writing
expect_status writing 0
run freed $classical -odb "$PWD/results.db" -table_name freed -analysis_name freed
expect_status freed 0
writing_id=$(query results.db "SELECT id FROM AnalysisView WHERE name == 'writing'")
echo s1 >&7
exec 7>&-
set +e
wait $waiting
waiting_status=$?
set -e
[ "$waiting_status" = 255 ] || fail "waiting: exit status $waiting_status, expected 255"
if ! grep -qF "The results table \"shared\" cannot be made in \"results.db\": the table \"shared\" belongs to analysis \
$writing_id (\"writing\")" waiting.screen; then
  fail "waiting: not refused naming the analysis that wrote under the name"
  sed 's/^/    | /' waiting.screen | tail -n 5
fi
expect_equal "shared and freed tables" "$(query results.db "SELECT analysis, count(*) FROM sharedView UNION ALL \
  SELECT analysis, count(*) FROM freedView UNION ALL SELECT analysis, status FROM AnalysisStatusView WHERE analysis IN \
  ( 'waiting', 'killed' )")" "writing|10
freed|10
killed|incomplete"
expect_equal "integrity" "$(query results.db "PRAGMA integrity_check")" "ok"

# A database written before runs without rows left their names free (a dump
# of one, fixture data/database) opens and takes new analyses; the table
# name that its refused run recorded without making the table serves the
# corrected run, which alone lists it.
new_workdir
sqlite3 results.db <"$data_root/database/earlier_build.sql"
run earlier $base -pheno status -odb "$PWD/results.db" -table_name t1 -analysis_name second
expect_status earlier 0
run earlier-default $base -pheno bmi -odb "$PWD/results.db"
expect_status earlier-default 0
expect_equal "earlier build" "$(query results.db "SELECT A.name, A.\"table\", S.status, count( DISTINCT T.variant_id ) \
  FROM AnalysisView A INNER JOIN AnalysisStatus S ON S.analysis_id == A.id LEFT OUTER JOIN ( SELECT analysis_id, \
  variant_id FROM Analysis4 UNION ALL SELECT analysis_id, variant_id FROM t1 ) T ON T.analysis_id == A.id GROUP BY A.id ORDER BY A.id LIMIT 3")" \
  "first|Analysis4View|successfully completed|10
second|NULL|incomplete|0
second|t1View|successfully completed|10"
expect_equal "earlier build integrity" "$(query results.db "PRAGMA integrity_check")" "ok"

# Positions of 2^31 and above are stored as positive integers, and an empty
# identifier is NULL in the database (NA in a blank-separated file).
new_workdir
empty_ids="-data $data_root/empty_ids/empty_ids.bgen $data_root/empty_ids/empty_ids.sample -summary_stats_only"
run empty_ids $empty_ids -odb "$PWD/results.db"
expect_status empty_ids 0
expect_equal "large position" "$(query results.db "SELECT rsid, typeof( position ), position, alternate_identifier \
  FROM VariantView ORDER BY id")" "rs1|integer|1000|NULL
rs2|integer|2000|NULL
rs3|integer|4000000000|SNP3"

# Two runs writing into one new file at the same time both complete, each with
# what it writes to -o; a run waits while another process holds the file.
new_workdir
make_gen 20000 many.gen
cp "$data/a.sample" .
for name in one two; do
  run "$name.flat" -data "$PWD/many.gen" "$PWD/a.sample" -summary_stats_only -o "$PWD/$name.txt" -analysis_name "$name"
done
set +e
"$tamsel" -data many.gen a.sample -summary_stats_only -odb results.db -analysis_name one >one.screen 2>&1 &
one=$!
"$tamsel" -data many.gen a.sample -summary_stats_only -odb results.db -analysis_name two >two.screen 2>&1 &
two=$!
wait $one
one_status=$?
wait $two
two_status=$?
set -e
[ "$one_status" = 0 ] || fail "concurrent run one ended with status $one_status"
[ "$two_status" = 0 ] || fail "concurrent run two ended with status $two_status"
view_matches_file concurrent results.db one one.txt two two.txt
expect_equal "concurrent status" "$(query results.db "SELECT analysis, status FROM AnalysisStatusView ORDER BY analysis")" \
  "one|successfully completed
two|successfully completed"
expect_equal "concurrent variants" "$(query results.db "SELECT count(*) FROM Variant")" "20000"

# Three runs started together with the default analysis name, which holds
# the start time to the second: each is an analysis of its own with its
# rows in its own table.
for piece in 1 2 3; do
  "$tamsel" -data many.gen a.sample -summary_stats_only -range "01:$((piece * 50000 - 49999))-$((piece * 50000))" \
    -odb together.db >"together$piece.screen" 2>&1 &
  eval "together$piece=\$!"
done
for piece in 1 2 3; do
  set +e
  wait "$(eval echo "\$together$piece")"
  piece_status=$?
  set -e
  [ "$piece_status" = 0 ] || fail "run $piece of three together ended with status $piece_status"
done
for id in $(query together.db "SELECT id FROM AnalysisView"); do
  expect_equal "together: analysis $id" "$(query together.db "SELECT S.status, count(*), ( max( V.position ) - 1 ) / \
    50000 - ( min( V.position ) - 1 ) / 50000 FROM AnalysisStatus S, Analysis$id T INNER JOIN Variant V ON V.id == \
    T.variant_id WHERE S.analysis_id == $id")" "successfully completed|5000|0"
done
expect_equal "together: analyses" "$(query together.db "SELECT count(*), count( DISTINCT name ) FROM AnalysisView")" \
  "3|3"

# The holder's commit waits for the waiting run's brief read locks between
# its tries (the command line does not wait unless told to).
printf '%s\n' '.timeout 60000' 'BEGIN IMMEDIATE;' '.shell touch locked' '.shell sleep 2' 'COMMIT;' | sqlite3 -batch results.db &
locker=$!
until [ -e locked ]; do sleep 0.05; done
run waiting -data "$PWD/many.gen" "$PWD/a.sample" -summary_stats_only -odb "$PWD/results.db" -analysis_name three
expect_status waiting 0
wait $locker
expect_equal "after waiting" "$(query results.db "SELECT status FROM AnalysisStatusView WHERE analysis == 'three'")" \
  "successfully completed"

# A run killed in the middle of writing a block: the file stays sound, the
# other analyses keep their rows, the killed one is not completed and holds
# whole blocks only. On a loaded machine the kill can land between two
# blocks, so a few attempts are made before that counts as a failure.
make_gen 100000 more.gen
# kill_while_writing NAME: starts a run as analysis NAME and kills it while a
# block's journal exists; fails when the run ended before it could be killed,
# returns 1 when the kill landed between blocks.
kill_while_writing() {
  "$tamsel" -data more.gen a.sample -summary_stats_only -odb results.db -analysis_name "$1" >"$1.screen" 2>&1 &
  local pid=$!
  # Once its first block is in, wait for the journal of a later block.
  until [ "$(sqlite3 results.db "SELECT count(*) FROM sqlite_master WHERE name == 'Analysis' || \
    ( SELECT id FROM AnalysisView WHERE name == '$1' )" 2>/dev/null)" = 1 ] || ! kill -0 $pid 2>/dev/null; do
    sleep 0.01
  done
  while kill -0 $pid 2>/dev/null && [ ! -e results.db-journal ]; do :; done
  kill -9 $pid 2>/dev/null || fail "the run $1 ended before it could be killed"
  { wait $pid; } 2>/dev/null || true
  [ -e results.db-journal ]
}
killed=
for attempt in 1 2 3 4 5; do
  if kill_while_writing "killed$attempt"; then
    killed=killed$attempt
    break
  fi
done
[ -n "$killed" ] || fail "in five attempts no run was killed while writing"
expect_equal "integrity after kill" "$(query results.db "PRAGMA integrity_check")" "ok"
expect_equal "killed status" "$(query results.db "SELECT status, completed FROM AnalysisStatusView \
  WHERE analysis == '$killed'")" "incomplete|NULL"
rows=$(query results.db "SELECT count(*) FROM \"Analysis$(query results.db "SELECT id FROM AnalysisView \
  WHERE name == '$killed'")\"")
[ $((rows % 1000)) = 0 ] || fail "the killed run left $rows rows, not whole blocks"
view_matches_file killed results.db one one.txt two two.txt
finish
