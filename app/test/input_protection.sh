#!/usr/bin/env bash
# Inputs are never damaged and results are never lost: an output or log that
# is an input is refused before anything is written; an earlier results file
# survives a run that stops before its first variant; with "-o -" the
# standard output carries the results only, and the message of an error that
# ends a run goes to the standard error stream (and the log) once.
source "$(dirname "$0")/run_common.bash"
cd "$work"
cp "$data/a.gen" "$data/a.sample" "$data/b.gen" "$data/b.sample" .
cp "$data/a_chr01.gen" "$data/a_chr02.gen" .
printf 'bim\n' >calls.bim && printf 'fam\n' >calls.fam && printf 'bed\n' >calls.bed && printf 'legend\n' >phased.legend
printf 'ID_1 ID_2 missing\n0 0 0\n' >calls.sample && cp calls.sample phased.sample && printf 'haps\n' >phased.haps
mkdir pristine && cp ./*.gen ./*.sample ./calls.* ./phased.* pristine/
ln -s a.gen link.gen
echo "rs1" > snps.txt
one=(-data a.gen a.sample -summary_stats_only)

# refused NAME TEXT ARGS...: the run ends with status 255 and TEXT on the
# standard error, before writing anything, and every input is unchanged.
refused() {
  local name=$1 text=$2
  shift 2
  set +e
  "$tamsel" "$@" >"$name.out" 2>"$name.err"
  local status=$?
  set -e
  [ "$status" = 255 ] || fail "$name: exit status $status, expected 255"
  grep -qF -- "$text" "$name.err" || fail "$name: standard error lacks: $text$(sed 's/^/    | /' "$name.err")"
  for f in pristine/*; do
    cmp -s "$f" "$(basename "$f")" || fail "$name: $(basename "$f") was changed"
  done
  [ "$(cat snps.txt)" = rs1 ] || fail "$name: snps.txt was changed"
  [ ! -e out.log ] || fail "$name: the log was opened"
}

same='which is also an input given to option'
refused output-is-genotypes "Option \"-o\" names the file \"a.gen\", $same \"-data\"; writing it would destroy that input." \
  "${one[@]}" -o a.gen
refused output-is-dot-name "Option \"-o\" names the file \"./a.gen\", $same \"-data\" (as \"a.gen\")" "${one[@]}" -o ./a.gen
refused output-is-absolute "Option \"-o\" names the file \"$work/a.gen\", $same \"-data\"" "${one[@]}" -o "$work/a.gen"
refused output-is-link "Option \"-o\" names the file \"link.gen\", $same \"-data\" (as \"a.gen\")" "${one[@]}" -o link.gen
refused output-is-samples "Option \"-o\" names the file \"a.sample\", $same \"-data\"" "${one[@]}" -o a.sample
refused output-is-second-cohort "Option \"-o\" names the file \"b.sample\", $same \"-data\"" \
  -data a.gen a.sample b.gen b.sample -summary_stats_only -o b.sample
refused output-is-wildcard-match "Option \"-o\" names the file \"a_chr02.gen\", $same \"-data\"" \
  -data 'a_chr#.gen' a.sample -summary_stats_only -o a_chr02.gen
refused output-is-snp-list "Option \"-o\" names the file \"snps.txt\", $same \"-exclude_snps\"" \
  "${one[@]}" -exclude_snps snps.txt -o snps.txt
# The files a genotype file's reader opens beside it are inputs too.
refused output-is-bim "Option \"-o\" names the file \"calls.bim\", $same \"-data\"; writing it would destroy that input." \
  -data calls.bed calls.sample -summary_stats_only -o calls.bim
refused output-is-legend "Option \"-log\" names the file \"phased.legend\", $same \"-data\"; writing it would destroy that input." \
  -data phased.haps phased.sample -summary_stats_only -o results.txt -log phased.legend
refused log-is-genotypes "Option \"-log\" names the file \"./link.gen\", $same \"-data\" (as \"a.gen\")" \
  "${one[@]}" -o results.txt -log ./link.gen
refused log-is-output "Options \"-log\" and \"-o\" name the same file \"./out.txt\"; the log would overwrite the results." \
  "${one[@]}" -o out.txt -log ./out.txt
[ ! -e results.txt ] && [ ! -e out.txt ] || fail "a refused run created its output"

# An earlier results file survives a run that stops before its first
# variant, and no temporary file is left behind; a completed run replaces it.
for case in "missing-genotypes:-data missing.gen a.sample" "sample-count:-data a.gen b.sample" \
  "bad-sample-file:-data a.gen pristine"; do
  name=${case%%:*}
  echo "earlier results" >old.txt
  set +e
  "$tamsel" ${case#*:} -summary_stats_only -o old.txt >"$name.out" 2>"$name.err"
  status=$?
  set -e
  [ "$status" = 255 ] || fail "$name: exit status $status, expected 255"
  [ "$(cat old.txt)" = "earlier results" ] || fail "$name: the earlier results file was changed"
  if ls | grep -q 'tmp-'; then fail "$name: a temporary file was left: $(ls | grep tmp-)"; fi
done
"$tamsel" "${one[@]}" -o old.txt >/dev/null 2>&1 || fail "completed run: status $?"
tail -n 1 old.txt | grep -q '^# Completed successfully at ' || fail "a completed run did not replace the earlier file"

# The message of an error that ends the run: on the standard error once,
# in the log, never on the standard output.
set +e
"$tamsel" -data missing.gen a.sample -summary_stats_only -o new.txt -log run.log >stdout.txt 2>stderr.txt
set -e
message='!! Error: (genfile::ResourceNotOpenedError): The input file "missing.gen" cannot be opened: it does not exist.'
[ "$(grep -cF -- "$message" stderr.txt)" = 1 ] || fail "the error is not on the standard error once: $(cat stderr.txt)"
grep -qF -- "$message" run.log || fail "the error is not in the log"
grep -q 'Error' stdout.txt && fail "the error is on the standard output"
[ ! -e new.txt ] || fail "a run that stopped at its start left a results file"

# With "-o -" the standard output holds the results only (the same rows as a
# results file), also when a reader such as head stops early.
"$tamsel" "${one[@]}" -o - >stdout.txt 2>screen.txt || fail "-o -: status $?"
expect_rows dash-output stdout.txt "$data/expected_rows_a.txt"
grep -vq '^#' stdout.txt || fail "-o -: no rows"
grep -qE 'Welcome|Analyzing' stdout.txt && fail "-o -: screen messages on the standard output"
grep -q 'Analyzing Data' screen.txt || fail "-o -: the screen messages are not on the standard error"
set +e
"$tamsel" "${one[@]}" -o - 2>/dev/null | head -n 9 >head.txt
set -e
grep -q '^alternate_ids rsid ' head.txt || fail "-o - | head: no column names"
grep -qE 'Welcome|Analyzing' head.txt && fail "-o - | head: screen messages among the results"
set +e
err=$("$tamsel" -data missing.gen a.sample -summary_stats_only -o - 2>&1 >/dev/null)
status=$?
set -e
[ "$status" = 255 ] || fail "-o - with a missing file: status $status"
[[ "$err" == *"$message"* ]] || fail "-o - >/dev/null hides the error: $err"
if [ -w /dev/full ]; then
  set +e
  err=$("$tamsel" "${one[@]}" -o - 2>&1 >/dev/full)
  status=$?
  set -e
  [ "$status" = 255 ] || fail "-o - >/dev/full: status $status"
  [[ "$err" == *"The standard output could not be written: No space left on device."* ]] ||
    fail "-o - >/dev/full: no reason shown: $err"
fi

finish
