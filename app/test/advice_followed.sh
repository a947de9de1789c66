#!/usr/bin/env bash
# Command lines whose run would lose what was typed, or whose message hid
# the cause: each is refused, the message naming what was typed (after the
# text the program has always given, where it gave one), and the advice it
# prints is followed as written: options that take the place of the option
# named, a mistyped word replaced by the option it resembles, or a command
# run first. The run that follows must complete and show the effect asked
# for. Everything runs in a scratch folder of copies of the user's files,
# which must be left unchanged.
source "$(dirname "$0")/run_common.bash"

study=$work/study
mkdir "$study"
cp "$data"/{a.gen,a.sample,b.gen,b.sample,a_chr01.gen,a_chr02.gen} "$study/"
printf 'rs1\n' >"$study/a.txt"
# A list without a final line end, as some editors leave one.
printf 'rs2' >"$study/b.txt"
# Lists whose names joined are longer than a file name may be.
long_a=$(printf 'a%.0s' {1..130})
long_b=$(printf 'b%.0s' {1..130})
cp "$study/a.txt" "$study/$long_a.txt"
cp "$study/b.txt" "$study/$long_b.txt"
# A list whose name awk would take for an assignment, and lists in a folder
# of their own, which the user may not write.
cp "$study/a.txt" "$study/pop=EUR.txt"
mkdir "$study/lists"
cp "$study/a.txt" "$study/b.txt" "$study/lists/"
(cd "$study" && find . -type f -exec sha256sum -- {} +) >"$work/before.sha256"

# Every run is made in the scratch folder.
run_folder=$study

newml="-method newml -frequentist 1 -pheno status -lower_sample_limit 1"
newml_bayesian="-method newml -bayesian 1 -pheno status -lower_sample_limit 1"
expected="-frequentist 1 -method expected -pheno status -lower_sample_limit 1"
read_as='was read as a value of'
# One row per case: name, arguments (OUT stands for a results file of the
# row), the message's text (\n a line end), how its advice is followed,
# the advice's prefix and end on its line, and what the followed run must
# show: a column of its results, the rsids of its rows, a text on its
# screen, or a file in the scratch folder.
#   replace: the advice, a fragment of options, takes the place of every
#            use of the option it begins with (or of the option named
#            after "replace");
#   nearest: each word "for X the nearest option is Y" names is replaced;
#   command: the advice is a command, run in the scratch folder, and what
#            follows ", then give " takes the place of the option it names;
#   refused: the refusal is all.
while IFS='|' read -r name args text how prefix end check; do
  [ -n "$name" ] || continue
  args=${args//OUT/$name.txt}
  ls -A "$study" >"$work/files-before"
  read -ra typed <<<"$args"
  run "$name" "${typed[@]}"
  expect_status "$name" 255
  [ "$status" = 255 ] || continue
  expect_screen "$name" "$(printf '%b' "$text")"
  expect_no_screen "$name" "Analyzing Data"
  if ! diff "$work/files-before" <(ls -A "$study") >/dev/null; then
    fail "$name: the refused run wrote a file"
  fi
  read -r how replaced <<<"$how"
  case $how in
    replace)
      eval "advice=($(advised "$name" "$prefix" "$end"))"
      [ "${#advice[@]}" -gt 0 ] || { fail "$name: no advice after \"$prefix\""; continue; }
      without "${replaced:-${advice[0]}}" "${typed[@]}"
      followed=("${kept[@]}" "${advice[@]}")
      ;;
    nearest)
      followed=("${typed[@]}")
      while read -r typo meant; do
        for i in "${!followed[@]}"; do
          [ "${followed[$i]}" != "$typo" ] || followed[$i]=$meant
        done
      done < <(grep -oE '[Ff]or [^ ]+ the nearest option is [^ .;]+' "$work/$name.screen" | awk '{ print $2, $7 }')
      ;;
    command)
      command=$(advised "$name" "$prefix" "$end")
      if [ -z "$command" ] || ! (cd "$study" && bash -c "$command"); then
        fail "$name: the command advised failed: $command"
        continue
      fi
      eval "advice=($(advised "$name" ", then give " ""))"
      [ "${#advice[@]}" -gt 0 ] || { fail "$name: no advice after \", then give \""; continue; }
      without "${advice[0]}" "${typed[@]}"
      followed=("${kept[@]}" "${advice[@]}")
      ;;
    refused)
      continue
      ;;
  esac
  [ -z "${SHOW_FOLLOWED:-}" ] || echo "$name: ${followed[*]}"
  run "$name-followed" "${followed[@]}"
  expect_status "$name-followed" 0
  what=${check%% *}
  expected_value=${check#* }
  case $what in
    column)
      [[ " $(rows "$study/$name.txt" | head -n 1) " == *" $expected_value "* ]] ||
        fail "$name-followed: the results lack the column $expected_value"
      ;;
    rsids)
      found=$(rows "$study/$name.txt" | awk 'NR > 1 { printf "%s%s", sep, $2; sep = " " }')
      [ "$found" = "$expected_value" ] || fail "$name-followed: rows of $found, expected $expected_value"
      ;;
    screen)
      expect_screen "$name-followed" "$(printf '%b' "$expected_value")"
      ;;
    file)
      [ -s "$study/$expected_value" ] || fail "$name-followed: no file $expected_value was written"
      ;;
  esac
done <<EOF
interaction-repeated|-data a.gen a.sample $newml -cov_names age sex -interaction age age -o OUT|!! Error (OptionProcessingException): Option "-interaction" names the covariate "age" more than once|replace|Name each covariate once: ||column frequentist_add_beta_2:addxage/status=1
interaction-given-twice|-data a.gen a.sample $newml -cov_names age sex -interaction age -interaction age -o OUT|Option "-interaction" names the covariate "age" more than once|replace|Name each covariate once: ||column frequentist_add_beta_2:addxage/status=1
prior-sd-beyond-model|-data a.gen a.sample $newml_bayesian -prior_sd 1 1 0.001 -o OUT|!! Error (OptionProcessingException): Option "-prior_sd" takes 2 values in this run, not 3: the prior standard deviations of the baseline, then those of the genetic effects (add). A value beyond them would be ignored.|replace|Write |,|column bayesian_add_log10_bf
prior-sd-strata-interaction|-data a.gen a.sample $newml_bayesian -stratify_on sex -cov_names age -interaction age -prior_sd 1 1 1 1 1 0.5 -o OUT|Option "-prior_sd" takes 5 values in this run, not 6: the prior standard deviations of the baseline, then those of the genetic effects (add/sex=female, add/sex=male, then their interactions).|replace|Write |,|column bayesian_add_log10_bf
prior-sd-given-twice|-data a.gen a.sample $newml_bayesian -prior_sd 1 1 -prior_sd 2 -o OUT|Option "-prior_sd" takes 2 values in this run, not 3|replace|Write |,|column bayesian_add_log10_bf
output-like-option|-data a.gen a.sample -summary_stats_only -o -hwee|!! Error (OptionProcessingException): Option "-o" takes a file name, not "-hwee", which is written as options are (a dash and a letter, or two dashes).\n"-hwee" $read_as -o, which takes one value per use; for -hwee the nearest option is -hwe.|replace|named with its folder: ||file -hwee
log-like-option|-data a.gen a.sample -summary_stats_only -o OUT -log -hwe|Option "-log" takes a file name, not "-hwe", which is written as options are (a dash and a letter, or two dashes).\n"-hwe" $read_as -log, which takes one value per use; -hwe is an option: give -log its value before it.|replace|named with its folder: ||file -hwe
database-like-option|-data a.gen a.sample -summary_stats_only -odb --hwe|Option "-odb" takes a file name, not "--hwe"|replace|named with its folder: ||file --hwe
genotype-file-twice|-data a.gen a.sample a.gen a.sample -summary_stats_only -o OUT|ERROR: -data names the genotype file "a.gen" for cohort 1 and again for cohort 2: each of its samples would be counted twice in every test.|replace|Name each cohort once: ||screen  -gen files : a.gen \n
sample-file-twice|-data a_chr01.gen a.sample a_chr02.gen a.sample -summary_stats_only -o OUT|ERROR: -data gives the sample file "a.sample" to cohort 1 ("a_chr01.gen") and to cohort 2 ("a_chr02.gen")|replace|each as the chromosome that its name gives: ||rsids rs1 rs2 rs3 rs4 rs5 rs6 rs7
split-files-as-a-pair|-data a_chr01.gen a_chr02.gen -summary_stats_only -o OUT|!! Error: (genfile::MalformedInputError): Source "a_chr02.gen" is malformed on line 1: Column "0" appears more than once.\n!! Each pair of -data names the genotype file first, then its sample file: "a_chr02.gen", named second, is a genotype file too|replace|each as the chromosome that its name gives: |. Where|rsids rs1 rs2 rs3 rs4 rs5 rs6 rs7
cohort-named-twice|-data a.gen a.sample b.gen a.gen -summary_stats_only -o OUT|"a.gen", named second, is the genotype file of cohort 1, and was read as the sample file of "b.gen"|replace|: write ||screen  -sample files : a.sample b.sample \n
include-not-equal|-data a.gen a.sample -summary_stats_only -include_samples_where age!=51 -o OUT|Column "age!" not found.\n!! "age!=51" compares with !=, which -include_samples_where does not take|replace -include_samples_where|write | in its place|screen ...after exclusions : 5 
exclude-not-equal|-data a.gen a.sample -summary_stats_only -exclude_samples_where sex!=male -o OUT|!! "sex!=male" compares with !=, which -exclude_samples_where does not take|replace -exclude_samples_where|write | in its place|screen ...after exclusions : 3 
exclusion-lists|-data a.gen a.sample -summary_stats_only -exclude_snps a.txt b.txt -o OUT|!! Error (OptionProcessingException): The following options were not recognised: b.txt.\n-exclude_snps takes one value per use, the name of a file that lists variants: "b.txt" follows its value "a.txt" and is not one of them.|command|join them into one file (awk 1 ends the last line of each): |, then give|rsids rs3 rs4 rs5 rs6 rs7
exclusion-lists-long-names|-data a.gen a.sample -summary_stats_only -exclude_snps $long_a.txt $long_b.txt -o OUT|-exclude_snps takes one value per use|command|join them into one file (awk 1 ends the last line of each): |, then give|rsids rs3 rs4 rs5 rs6 rs7
exclusion-list-named-as-assignment|-data a.gen a.sample -summary_stats_only -exclude_snps pop=EUR.txt b.txt -o OUT|-exclude_snps takes one value per use|command|join them into one file (awk 1 ends the last line of each): |, then give|rsids rs3 rs4 rs5 rs6 rs7
exclusion-lists-in-their-folder|-data a.gen a.sample -summary_stats_only -exclude_snps lists/a.txt lists/b.txt -o OUT|-exclude_snps takes one value per use|command|join them into one file (awk 1 ends the last line of each): |, then give|rsids rs3 rs4 rs5 rs6 rs7
exclusion-lists-repeated|-data a.gen a.sample -summary_stats_only -exclude_snps a.txt -exclude_snps b.txt -o OUT|!! Error (OptionProcessingException): Option "-exclude_snps" takes at most 1 value.\nTo leave out the variants of several lists|command|join them into one file (awk 1 ends the last line of each): |, then give|rsids rs3 rs4 rs5 rs6 rs7
condition-on-range|-data a.gen a.sample $expected -condition_on pos=1:2000-3000 -o OUT|!! Error (OptionProcessingException): Option "-condition_on" takes variants, each named by its rsid, by snpid=ID or by pos=chromosome:position: in "pos=1:2000-3000", the position "2000-3000" is not a whole number|refused|||
condition-on-letters|-data a.gen a.sample $expected -condition_on pos=01:abc -o OUT|in "pos=01:abc", the position "abc" is not a whole number|refused|||
condition-on-no-chromosome|-data a.gen a.sample $expected -condition_on pos=:2000 -o OUT|in "pos=:2000", no chromosome stands before the colon|refused|||
condition-on-option|-data a.gen a.sample $expected -condition_on rs1 dom -hwe=1 -o OUT|!! Error (genfile::BadArgumentError): In argument(s) test_spec = "-hwe=1" to function genfile::create_matcher()\n!! -condition_on takes variants|nearest|||column cohort_1_hwe
nearest-by-a-letter|-data a.gen a.sample -summary_stats_only -snpid rs1 -o2 OUT|"-o2" $read_as -snpid, whose values run up to the next option name; for -o2 the nearest option is -o.|nearest|||rsids rs1
nearest-in-case|-data a.gen a.sample -summary_stats_only -snpid rs1 -HWE -o OUT|"-HWE" $read_as -snpid, whose values run up to the next option name; for -HWE the nearest option is -hwe.|nearest|||column cohort_1_hwe
nearest-hidden|-data a.gen a.sample $expected -singluar_value_limit 0.5 -o OUT|The following options were not recognised: -singluar_value_limit, 0.5.\nFor -singluar_value_limit the nearest option is -singular_value_limit|nearest|||column frequentist_add_pvalue
nearest-begun|-data a.gen a.sample $newml -stratify sex -o OUT|The following options were not recognised: -stratify, sex.\nFor -stratify the nearest option is -stratify_on|nearest|||column frequentist_add_beta_2:add/sex=male/status=1
prior-typo-among-values|-data a.gen a.sample -bayesian 1 -method ml -pheno status -prior_add 0 1 -hwee 0 0.2 -o OUT|!! Error (OptionProcessingException): The following options were not recognised: 0.2.\n"-hwee" $read_as -prior_add, which takes 4 values per use; for -hwee the nearest option is -hwe.|refused|||
prior-typo-last|-data a.gen a.sample -bayesian 1 -method ml -pheno status -prior_add 0 1 0 -hwee -o OUT|!! Error (OptionProcessingException): Type error.\nOption "-prior_add" takes numbers (a mean and a standard deviation, in turn), not "-hwee" (its value 4).\n"-hwee" $read_as -prior_add, which takes 4 values per use; for -hwee the nearest option is -hwe.|refused|||
prior-options-among-values|-data a.gen a.sample -bayesian 1 -method ml -pheno status -prior_add 0 1 -hwe -o OUT|The following options were not recognised: prior-options-among-values.txt.\n"-hwe" $read_as -prior_add, which takes 4 values per use; -hwe is an option: give -prior_add its 4 values before it.\n"-o" $read_as -prior_add, which takes 4 values per use; -o is an option: give -prior_add its 4 values before it.|refused|||
covariate-prior-option|-data a.gen a.sample -bayesian 1 -method ml -pheno status -cov_names age -prior_cov 0 -hwe -o OUT|Type error.\nOption "-prior_cov" takes numbers (a mean and a variance), not "-hwe" (its value 2).\n"-hwe" $read_as -prior_cov, which takes 2 values per use; -hwe is an option: give -prior_cov its 2 values before it.|refused|||
general-prior-option|-data a.gen a.sample -bayesian 4 -method ml -pheno status -prior_gen 0 1 0 1 -hwe 1 -o OUT|Type error.\nOption "-prior_gen" takes numbers (a mean and a standard deviation, in turn), not "-hwe" (its value 5).\n"-hwe" $read_as -prior_gen, which takes 6 values per use; -hwe is an option: give -prior_gen its 6 values before it.|refused|||
EOF

# A mistyped option after an option that takes a file name: two letters
# swapped are a slip as one wrong letter is, so the value is refused with
# the option it resembles (one that -help leaves out included), whatever
# the option that took it; a name that begins with a dash but resembles no
# option is a file name.
for option in -o -log -odb; do
  output=(-o typo.txt)
  [ "$option" != -o ] || output=()
  [ "$option" != -odb ] || output=()
  for typo in -hew:-hwe -whe:-hwe -ehlp:-help -hepl:-help -hlep:-help -singluar_value_limit:-singular_value_limit; do
    name="typo$option${typo%%:*}"
    ls -A "$study" >"$work/files-before"
    run "$name" -data a.gen a.sample -summary_stats_only "${output[@]}" "$option" "${typo%%:*}"
    expect_status "$name" 255
    expect_screen "$name" "Option \"$option\" takes a file name, not \"${typo%%:*}\""
    expect_screen "$name" "for ${typo%%:*} the nearest option is ${typo#*:}."
    diff "$work/files-before" <(ls -A "$study") >/dev/null || fail "$name: the refused run wrote a file"
  done
  run "dash-led$option" -data a.gen a.sample -summary_stats_only "${output[@]}" "$option" -results.file
  expect_status "dash-led$option" 0
  [ -s "$study/-results.file" ] || fail "dash-led$option: no file -results.file was written"
  rm -f -- "$study/-results.file" "$study/typo.txt"
done

# The user's files, as they were, and nothing written beside the lists in
# their own folder.
(cd "$study" && sha256sum --quiet -c "$work/before.sha256") || fail "a file of the user's changed"
[ "$(ls -A "$study/lists")" = "$(printf 'a.txt\nb.txt')" ] || fail "a file was written beside the lists"

finish
