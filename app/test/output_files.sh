#!/usr/bin/env bash
# Output files: a completed run closes its results file and ends with status 0;
# a log that stops accepting writes makes it an error; an output in a missing
# folder is refused before anything is read; -no_clobber refuses to touch an
# existing output (status 0); a database table name is checked before any
# database is opened, and a database that refuses the run says what to do
# and leaves no file it made; empty text cells keep blank-separated rows
# whole; -o and -odb take names as long as the file system takes.
source "$(dirname "$0")/run_common.bash"
one="-data a.gen a.sample -summary_stats_only"

# The runs that reach the analysis read the run fixtures.
PREPARE="cp '$data/a.gen' '$data/a.sample' ."
run_case completed_run 0 $one -o results.csv
[ "$(tail -n 1 results.csv | cut -c1-27)" = "# Completed successfully at" ] || fail "results.csv was not finalised"
run_case completed_run 0 $one -o results.csv -log run.log
compare_log completed_run run.log
if [ -w /dev/full ]; then
  run_case log_write_failure 255 $one -o results.csv -log /dev/full
fi
PREPARE=
# An output or log in a folder that does not exist is refused, with the
# reason, before anything is read.
run_case output_unopenable 255 $one -o missing_folder/results.csv
run_case database_unopenable 255 $one -odb missing_folder/results.db
[ ! -e missing_folder ] || fail "database_unopenable: the folder was made"

# Variants without an alternative identifier (as in many BGEN files): in a
# blank-separated file the empty cell is written NA, so that every row has as
# many fields as the header for readers that split at runs of blanks; a tab-
# separated file keeps the empty cell.
empty_ids="-data $data_root/empty_ids/empty_ids.bgen $data_root/empty_ids/empty_ids.sample -summary_stats_only"
new_workdir
"$tamsel" $empty_ids -o results.txt >/dev/null 2>&1 || fail "empty_ids: the blank-separated run failed"
"$tamsel" $empty_ids -o results.tsv >/dev/null 2>&1 || fail "empty_ids: the tab-separated run failed"
[ "$(grep -v '^#' results.txt | awk '{ print NF, $1 }' | uniq -c | awk '{ $1 = $1; print }')" = \
  "1 21 alternate_ids
2 21 NA
1 21 SNP3" ] || fail "empty_ids: blank-separated rows do not all have the header's fields"
[ "$(grep -v '^#' results.tsv | awk -F '\t' '{ print NF ":" $1 }' | tr '\n' ' ')" = \
  "21:alternate_ids 21: 21: 21:SNP3 " ] || fail "empty_ids: tab-separated rows changed"

PREPARE='echo keep > existing.txt'
run_case no_clobber_flat_file 0 $one -o existing.txt -no_clobber
[ "$(cat existing.txt)" = keep ] || fail "existing.txt was changed"
PREPARE='mkdir existing.db'
run_case no_clobber_database 0 $one -odb existing.db -no_clobber -log run.log
[ ! -e run.log ] || fail "the log was opened before the no-clobber refusal"

PREPARE='echo keep > results.db'
run_case bad_table_name 255 $one -odb results.db -table_name bad-name
[ "$(cat results.db)" = keep ] || fail "results.db was changed"
# A database that refuses the run says, after its own words, what to do.
PREPARE="cp '$data/a.gen' '$data/a.sample' . && echo keep > results.db"
run_case not_a_database 255 $one -odb results.db
[ "$(cat results.db)" = keep ] || fail "not_a_database: results.db was changed"
first_analysis="$one -odb results.db -table_name Results -analysis_name first -analysis_description plain"
PREPARE="cp '$data/a.gen' '$data/a.sample' . && '$tamsel' $first_analysis >/dev/null"
run_case table_name_taken 255 $one -odb results.db -table_name Results -analysis_name second
run_case analysis_name_taken 255 $one -odb results.db -analysis_name first -analysis_description plain
PREPARE=

# Names as long as the file system takes: the temporary file of -o and the
# journal of -odb keep within that length, so a run completes and leaves
# the one file named, which a second run replaces (-o) or adds to (-odb).
new_workdir
cp "$data/a.gen" "$data/a.sample" .
for length in 245 250 255; do
  name=$(printf 'n%.0s' $(seq "$length"))
  for output in -o -odb; do
    for run in 1 2; do
      "$tamsel" $one "$output" "$name" -analysis_name "run $run" >screen.txt 2>&1 ||
        fail "$output of $length bytes, run $run: $(tail -n 2 screen.txt)"
    done
    [ "$(ls | grep -c '^n')" = 1 ] || fail "$output of $length bytes left another file: $(ls | grep '^n' | cut -c 1-40)"
    if [ "$output" = -o ]; then
      [ "$(grep -c '^# Completed successfully at' "$name")" = 1 ] || fail "-o of $length bytes: not one complete run"
    else
      [ "$(sqlite3 "$name" "SELECT group_concat(name) FROM AnalysisView")" = "run 1,run 2" ] ||
        fail "-odb of $length bytes: the analyses are not those of the two runs"
    fi
    rm -f -- "$name"
  done
done
# A database that cannot be written (a folder has its journal's name) is
# refused, and the file that opening it made is removed; a file that was
# there before, empty as it may be, stays.
mkdir results.db-journal empty.db-journal
: >empty.db
for database in results.db empty.db; do
  if "$tamsel" $one -odb "$database" >screen.txt 2>&1; then
    fail "$database: a database without a journal was written"
  fi
done
[ ! -e results.db ] || fail "the refused -odb left results.db"
[ -e empty.db ] || fail "the refused -odb removed the empty.db that was there before"
finish
