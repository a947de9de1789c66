#!/usr/bin/env bash
# Messages that show the user's mistake: a value that is not a number names
# the option, the value and what the option takes; a mistyped option that an
# option taking a list read as one of its values is named where it makes
# the run fail, with the option it resembles; -debugkw2 is warned about
# where nothing writes its lines. Each message keeps its established first
# line, and the new lines follow it.
source "$(dirname "$0")/run_common.bash"

one=(-data a.gen a.sample)
qt_priors="-prior_qt_mean_b 0 -prior_qt_V_b 0.04 -prior_qt_a 2 -prior_qt_b 1"
mqt_priors="-prior_qt_mean_b 0 -prior_qt_V_b 0.04 -prior_mqt_c 1 -prior_mqt_Q 1"
hint='Run "tamsel_v1.0.0 -help" for usage information.'

# A value that is not a number: "Type error.", then what was typed and
# what the option takes.
while IFS='|' read -r name line args; do
  run "$name" "${one[@]}" $args -o "$work/$name.txt"
  expect_status "$name" 255
  expect_screen "$name" "!! Error (OptionProcessingException): Type error.
$(printf '%b' "$line")
$hint"
done <<EOF
chunk|Option "-chunk" takes a whole number from 1 to 10000, not "abc".|-summary_stats_only -chunk abc
lower-sample-limit|Option "-lower_sample_limit" takes a whole number, not "10.5".|-frequentist 1 -method expected -pheno status -lower_sample_limit 10.5
total-prob-limit|Option "-total_prob_limit" takes a number from 0 to 1, not "high".|-summary_stats_only -total_prob_limit high
call-thresh|Option "-call_thresh" takes a number above 0 and at most 1, not "0.5x".|-frequentist 1 -method threshold -pheno status -call_thresh 0.5x
mean-bf|Option "-mean_bf" takes whole numbers (a weight for each -bayesian model), not "0.5".|-bayesian 1 -method ml -pheno status -mean_bf 0.5
mean-bf-option|Option "-mean_bf" takes whole numbers (a weight for each -bayesian model), not "-hwee" (its value 2).\n"-hwee" was read as a value of -mean_bf, whose values run up to the next option name; for -hwee the nearest option is -hwe.|-bayesian 1 2 -method ml -pheno status -mean_bf 1 -hwee
EOF

# A mistyped option after an option that takes a list: the list takes it,
# and the failure it causes says so (\n in a row's text is a line end). A
# -snpid value that matches no variant fails nothing, so one written as
# options are is refused before anything is read.
printf 'a2\n' >"$work/drop.txt"
printf 'a1\na2\na3\na4\n' >"$work/keep.txt"
read_as='was read as a value of'
runs_to='whose values run up to the next option name'
while IFS='|' read -r name text args; do
  run "$name" $args -o "$work/$name.txt"
  expect_status "$name" 255
  expect_screen "$name" "$(printf '%b' "$text")"
  [ ! -e "$work/$name.txt" ] || fail "$name: a refused run wrote results"
done <<EOF
data-odd|ERROR: -data must be supplied an even number of values.\n        "-summary_stat_only" $read_as -data, $runs_to; for -summary_stat_only the nearest option is -summary_stats_only.\n|-data a.gen a.sample -summary_stat_only
data-pair|!! Error: (genfile::ResourceNotOpenedError): The input file "age" cannot be opened: it does not exist.\n!! "-cov_name" $read_as -data, $runs_to; for -cov_name the nearest option is -cov_names.\n!! -data took "-cov_name" and "age" as the genotype file and the sample file of cohort 2.\n!! Quitting.|-data a.gen a.sample -cov_name age -frequentist 1 -method expected -pheno status
no-phenotype|ERROR : you need to specify at least one phenotype to test using the -pheno or -mpheno options.\n        "--pheno" $read_as -cov_names, $runs_to; for --pheno write -pheno (options take one dash).\n|-data a.gen a.sample -frequentist 1 -method expected -cov_names age sex --pheno bmi
range|!! ERROR: The range specification "--cov_all" is malformed.\n!! Error in function: genfile::GenomePositionRange::parse, argument(s): spec="--cov_all": In argument(s) spec="--cov_all" to function genfile::GenomePositionRange::parse: the start and end of a range must be whole numbers.\n!! "--cov_all" $read_as -range, $runs_to; for --cov_all write -cov_all (options take one dash).\n!! -range takes|-data a.gen a.sample -summary_stats_only -range 1:-3000000 --cov_all
no-test|ERROR : you must specify either a frequentist or bayesian test to perform, or the -summary_stats_only option.\n        "-summary_stat_only" $read_as -snpid, $runs_to; for -summary_stat_only the nearest option is -summary_stats_only.\n|-data a.gen a.sample -snpid rs1 -summary_stat_only
implied|!! Error (OptionProcessorImpliedOptionNotSuppliedException):\nWhen using option "-frequentist", option "-method" must also be supplied.\n"--method" $read_as -cov_names, $runs_to; for --method write -method (options take one dash).\nRun "\$ tamsel_v1.0.0 -help"|-data a.gen a.sample -frequentist 1 -pheno status -cov_names age --method ml
required|!! Error (OptionProcessingException): Option "-data" must be supplied.\n"--data" $read_as -exclude_samples, $runs_to; for --data write -data (options take one dash).\n$hint|-summary_stats_only -exclude_samples excluded.txt --data a.gen a.sample
models|!! Error (OptionProcessingException): Frequentist models must be 1 (or 'add'), 2 (or 'dom'), 3 (or 'rec'), 4 (or 'gen'), 5 (or 'het'), or 6 (or 'het+hom').\n"-phen" $read_as -frequentist, $runs_to; for -phen the nearest option is -pheno.\n$hint|-data a.gen a.sample -frequentist 1 -phen status -method ml -pheno status
covariate|COMPUTER SAYS NO!!!!!! The covariate name "--cov_all" you have specified is not found in the sample files\n        The covariate columns (of type C or D) are: age, sex.\n        "--cov_all" $read_as -cov_names, $runs_to; for --cov_all write -cov_all (options take one dash).\n|-data a.gen a.sample -frequentist 1 -method expected -pheno status -cov_names age --cov_all
snpid|!! Error (OptionProcessingException): Option "-snpid" takes variant identifiers, not "-hwee", which is written as options are (a dash and a letter, or two dashes); a variant whose identifier does begin so is chosen by its position (-range chromosome:position-position).\n"-hwee" $read_as -snpid, $runs_to; for -hwee the nearest option is -hwe.\n$hint|-data a.gen a.sample -snpid rs1 rs3 -hwee -summary_stats_only
snpid-two-dashes|!! Error (OptionProcessingException): Option "-snpid" takes variant identifiers, not "--range", which is written as options are (a dash and a letter, or two dashes); a variant whose identifier does begin so is chosen by its position (-range chromosome:position-position).\n"--range" $read_as -snpid, $runs_to; for --range write -range (options take one dash).\n$hint|-data a.gen a.sample -snpid rs1 rs30 --range 01:1-5000 -summary_stats_only
condition-on|!! Error (genfile::KeyNotFoundError): could not condition on SNP "rsid~-hwee" because it was not found in the source "chain:a.gen".\n!! "-hwee" $read_as -condition_on, $runs_to; for -hwee the nearest option is -hwe.\n|-data a.gen a.sample -condition_on rs1 -hwee -frequentist 1 -method expected -pheno status
exclude-samples|ERROR : Error opening file -hwee\n\n!! Error: (genfile::ResourceNotOpenedError): The input file "-hwee" cannot be opened: it does not exist.\n!! "-hwee" $read_as -exclude_samples, $runs_to; for -hwee the nearest option is -hwe.\n!! Quitting.|-data a.gen a.sample -exclude_samples $work/drop.txt -hwee -summary_stats_only
include-samples|ERROR : Error opening file --hwe\n\n!! Error: (genfile::ResourceNotOpenedError): The input file "--hwe" cannot be opened: it does not exist.\n!! "--hwe" $read_as -include_samples, $runs_to; for --hwe write -hwe (options take one dash).\n!! Quitting.|-data a.gen a.sample -summary_stats_only -include_samples $work/keep.txt --hwe
interaction|"-full_parameter_estimate" is not among the covariates being tested..\n!! "-full_parameter_estimate" $read_as -interaction, $runs_to; for -full_parameter_estimate the nearest option is -full_parameter_estimates.\n!! Quitting.|-data a.gen a.sample -method newml -frequentist 1 -pheno status -cov_names sex -interaction sex -full_parameter_estimate
mpheno|ERROR : the phenotype --hwe is not a valid phenotype.\n        "--hwe" $read_as -mpheno, $runs_to; for --hwe write -hwe (options take one dash).\n|-data a.gen a.sample -bayesian 1 -method expected -mpheno bmi height --hwe $mqt_priors
EOF
# Every option that takes a list, with a mistyped option (a dash and a
# letter, or two dashes) after its values: the run fails, saying that the
# list took it; none completes as if the option had not been typed. The
# table covers every such option that the program declares. TYPO stands
# for the mistyped option.
declared=$("$tamsel" -print_parameter_spec | awk '/^  "-/ { name = $1 } /"values_per_use": "untilNextOption"/ {
  gsub(/[":]/, "", name); print name }' | sort)
swept=
row=0
while IFS='|' read -r option args; do
  swept+="$option"$'\n'
  row=$((row + 1))
  for typo in -hwee --hwe; do
    name="sweep-$row$option$typo"
    run "$name" ${args//TYPO/$typo} -o "$work/$name.txt"
    expect_status "$name" 255
    expect_screen "$name" "\"$typo\" $read_as $option, $runs_to; "
    [ ! -e "$work/$name.txt" ] || fail "$name: a refused run wrote results"
  done
done <<EOF
-data|-data a.gen a.sample TYPO -summary_stats_only
-data|-data a.gen a.sample b.gen TYPO -summary_stats_only
-exclude_samples|-data a.gen a.sample -exclude_samples $work/drop.txt TYPO -summary_stats_only
-include_samples|-data a.gen a.sample -include_samples $work/keep.txt TYPO -summary_stats_only
-frequentist|-data a.gen a.sample -frequentist 1 TYPO -method expected -pheno status
-bayesian|-data a.gen a.sample -bayesian 1 TYPO -method expected -pheno status
-mpheno|-data a.gen a.sample -bayesian 1 -method expected -mpheno bmi height TYPO $mqt_priors
-cov_names|-data a.gen a.sample -frequentist 1 -method expected -pheno status -cov_names age TYPO
-interaction|-data a.gen a.sample -method newml -frequentist 1 -pheno status -cov_names sex -interaction sex TYPO
-condition_on|-data a.gen a.sample -condition_on rs1 TYPO -frequentist 1 -method expected -pheno status
-condition_on|-data a.gen a.sample -condition_on rs1 dom TYPO -frequentist 1 -method expected -pheno status
-prior_sd|-data a.gen a.sample -method newml -bayesian 1 -pheno status -prior_sd 1 1 TYPO
-prior_mean|-data a.gen a.sample -method newml -bayesian 1 -pheno status -prior_sd 1 1 -prior_mean 0 0 TYPO
-mean_bf|-data a.gen a.sample -bayesian 1 2 -method ml -pheno status -mean_bf 1 1 TYPO
-snpid|-data a.gen a.sample -snpid rs1 TYPO -summary_stats_only
-range|-data a.gen a.sample -range 01:1-5000 TYPO -summary_stats_only
EOF
if [ "$(sort -u <<<"$swept" | sed '/^$/d')" != "$declared" ]; then
  fail "sweep: the options that take lists are $(echo $declared), the table covers $(sort -u <<<"$swept" | tr '\n' ' ')"
fi

# The option named, typed as the message says, takes effect: name, the
# arguments, a column the results must have and the rsids of their rows.
while IFS='|' read -r name args column rsids; do
  run "$name-followed" $args -o "$work/$name-followed.txt"
  expect_status "$name-followed" 0
  header=" $(rows "$work/$name-followed.txt" | head -n 1) "
  [[ "$header" == *" $column "* ]] || fail "$name-followed: the results lack the column $column"
  found=$(rows "$work/$name-followed.txt" | awk 'NR > 1 { printf "%s%s", sep, $2; sep = " " }')
  [ "$found" = "$rsids" ] || fail "$name-followed: rows of $found, expected $rsids"
done <<EOF
snpid|-data a.gen a.sample -snpid rs1 rs3 -hwe -summary_stats_only|cohort_1_hwe|rs1 rs3
snpid-two-dashes|-data a.gen a.sample -snpid rs1 rs30 -range 01:1-5000 -summary_stats_only|all_maf|rs1
condition-on|-data a.gen a.sample -condition_on rs1 -hwe -frequentist 1 -method expected -pheno status -lower_sample_limit 1|cohort_1_hwe|rs1 rs2 rs3 rs4 rs5 rs6 rs7
exclude-samples|-data a.gen a.sample -exclude_samples $work/drop.txt -hwe -summary_stats_only|cohort_1_hwe|rs1 rs2 rs3 rs4 rs5 rs6 rs7
include-samples|-data a.gen a.sample -summary_stats_only -include_samples $work/keep.txt -hwe|cohort_1_hwe|rs1 rs2 rs3 rs4 rs5 rs6 rs7
interaction|-data a.gen a.sample -method newml -frequentist 1 -pheno status -cov_names sex -interaction sex -full_parameter_estimates -lower_sample_limit 1|frequentist_add_beta_2:addxsex=male/status=1|rs1 rs2 rs3 rs4 rs5 rs6 rs7
EOF

# A value that only looks like an option, where nothing fails, passes.
run negative-range "${one[@]}" -summary_stats_only -range 1:-3000000 -o "$work/negative-range.txt"
expect_status negative-range 0
expect_no_screen negative-range "$read_as"

# -debugkw2 adds to the lines of -debugkw, and writes lines of its own in
# the fits of a single-phenotype classical test; a run where nothing would
# write one is warned about, once. Where lines are written, a line that
# only -debugkw2 writes shows it (the third field, such as the matrix X'X of a linear regression; the EM steps' lines of a
# continuous phenotype are checked with the other trace lines).
cohort=(-data "$data_root/classical/cohort.gen" "$data_root/classical/cohort.sample")
no_effect='WARNING : Option "-debugkw2" has no effect unless the run uses'
continuous='the phenotype "bmi" is continuous (type P), whose'
while IFS='|' read -r name warning mark args; do
  run "$name" "${cohort[@]}" $args -debugkw2 -o "$work/$name.txt"
  expect_status "$name" 0
  if [ -n "$warning" ]; then
    expect_screen "$name" "$no_effect $warning; it is ignored."
    [ "$(grep -c 'WARNING : Option' "$work/$name.screen")" = 1 ] || fail "$name: the warning is not shown once"
  else
    expect_no_screen "$name" "$no_effect"
    [ -z "$mark" ] || expect_screen "$name" "$mark"
  fi
  # The progress line ends before the first trace line (and goes on where
  # the option is ignored, where -debugkw writes no trace of its own).
  if [ -z "$warning" ] && ! grep -qE 'read chunk \[[^]]*\]\.\.\.$' "$work/$name.screen"; then
    fail "$name: the progress line does not end before the trace"
  fi
  if [ -n "$warning" ] && [[ "$args" != *-debugkw* ]] && ! grep -qE 'read chunk \[[^]]*\]\.\.\. done\.$' "$work/$name.screen"; then
    fail "$name: the progress line of a run that ignores -debugkw2 is broken"
  fi
done <<EOF
summary|-debugkw, or -frequentist or -bayesian with -pheno||-summary_stats_only
summary-debugkw||  exp_info = |-summary_stats_only -debugkw
newml|a -method other than newml (whose tests write their steps with -debug)||-frequentist 1 -method newml -pheno status
newml-debugkw|a -method other than newml (whose tests write their steps with -debug)||-frequentist 1 -method newml -pheno status -debugkw
bayesian-continuous|-debugkw or -frequentist: $continuous Bayesian tests write no -debugkw2 lines||-bayesian 1 -method expected -pheno bmi $qt_priors
bayesian-continuous-debugkw||  exp_info = |-bayesian 1 -method expected -pheno bmi $qt_priors -debugkw
em-without-steps|-debugkw or a -max_iterations of 1 or more: $continuous tests under -method score or em write -debugkw2 lines in EM steps only||-frequentist 1 -method em -pheno bmi -max_iterations 0
em-continuous|||-frequentist 1 -method em -pheno bmi
linear||xtx : |-frequentist 1 -method expected -pheno bmi
logistic|| : dev = |-frequentist 1 -method threshold -pheno status
logistic-missing-data|| : dev = |-frequentist 1 -method score -pheno status
bayesian-logistic|| Determinant = |-bayesian 1 -method ml -pheno status
EOF
# The test of several phenotypes writes no -debugkw2 lines of its own.
run mpheno-debugkw2 "${one[@]}" -bayesian 1 -method expected -mpheno bmi height $mqt_priors -debugkw2 -o "$work/mpheno-debugkw2.txt"
expect_status mpheno-debugkw2 0
expect_screen mpheno-debugkw2 "$no_effect -debugkw, or -frequentist or -bayesian with -pheno; it is ignored."

finish
