#!/usr/bin/env bash
# Output files: a completed run closes its results file and ends with status 0;
# a log that stops accepting writes makes it an error; an output in a missing
# folder is refused before anything is read; -no_clobber refuses to touch an
# existing output (status 0); a database table name is checked before any
# database is opened, and a database that refuses the run says what to do;
# empty text cells keep blank-separated rows whole.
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
finish
