#!/usr/bin/env bash
# Bad values are never silently accepted: options out of range, options the
# run would not use, genotype probabilities that are not probabilities, BGEN
# data that do not fit the sample file, covariates that cannot be
# normalised; and every error that ends a run names the file or option and
# the reason.
source "$(dirname "$0")/run_common.bash"

one=(-data a.gen a.sample)
summary=(-summary_stats_only)
test_status=(-frequentist 1 -pheno status)

# Values out of their option's range, refused before any file is read.
while IFS='|' read -r name text args; do
  refused "$name" "!! Error (OptionProcessingException): Option \"$text." "${one[@]}" $args
done <<'EOF'
call-thresh-2|-call_thresh" must be above 0 and at most 1|-frequentist 1 -method threshold -pheno status -call_thresh 2
call-thresh-negative|-call_thresh" must be above 0 and at most 1|-frequentist 1 -method threshold -pheno status -call_thresh -1
total-prob-limit-5|-total_prob_limit" must be from 0 to 1|-summary_stats_only -total_prob_limit 5
total-prob-limit-negative|-total_prob_limit" must be from 0 to 1|-summary_stats_only -total_prob_limit -1
tolerance-0|-tolerance" must be above 0|-frequentist 1 -method expected -pheno status -tolerance 0
tolerance-negative|-tolerance" must be above 0|-frequentist 1 -method expected -pheno status -tolerance -1
predictor-count-negative|-minimum_predictor_count" must be 0 or more|-frequentist 1 -method newml -pheno status -minimum_predictor_count -1
info-limit-2|-info_limit" must be from 0 to 1|-frequentist 1 -method score -pheno status -info_limit 2
singular-value-limit|-singular_value_limit" must be 0 or more|-frequentist 1 -method expected -pheno status -singular_value_limit -1
t-df-0|-t_df" must be above 0|-bayesian 1 -method expected -pheno status -t_df 0
prior-sd-0|-prior_add" must give a standard deviation above 0 as its value 4|-bayesian 1 -method expected -pheno status -prior_add 0 1 0 0
prior-cov-negative|-prior_cov" must give a variance above 0 as its value 2|-bayesian 1 -method expected -pheno status -prior_cov 0 -5
qt-prior-negative|-prior_qt_V_b" must not be negative|-bayesian 1 -method expected -pheno bmi -prior_qt_V_b -1
qt-prior-variance-q|-prior_qt_V_q" must not be negative|-bayesian 1 4 -method expected -pheno bmi -prior_qt_V_q -0.5
mqt-prior-c|-prior_mqt_c" must not be negative|-bayesian 1 -method expected -mpheno bmi height -prior_mqt_c -1
mqt-prior-q|-prior_mqt_Q" must not be negative|-bayesian 1 -method expected -mpheno bmi height -prior_mqt_Q -2
mqt-prior-variance|-prior_qt_V_b" must not be negative|-bayesian 1 -method expected -mpheno bmi height -prior_qt_V_b -0.5
mqt-prior-variance-q|-prior_qt_V_q" must not be negative|-bayesian 4 -method expected -mpheno bmi height -prior_qt_V_q -1
newml-sample-limit|-lower_sample_limit" must be at least 1 with -method newml, whose tests need a sample|-frequentist 1 -method newml -pheno status -lower_sample_limit 0
qt-prior-shape-negative|-prior_qt_a" must not be negative|-bayesian 1 -method expected -pheno bmi -prior_qt_a -1
mean-bf-negative|-mean_bf" must give weights that are not negative|-bayesian 1 -method expected -pheno status -mean_bf -1
haploid-coding|-haploid_genotype_coding" must be one of "hom", "het" or "guess", not "bogus"|-frequentist 1 -method newml -pheno status -haploid_genotype_coding bogus
probability-scale|-genotype_probability_scale" must be one of "identity" or "phred", not "bogus"|-summary_stats_only -genotype_probability_scale bogus
filetype|-filetype" must be one of "guess", "bgen", "vcf", "gen", "dosage", "hapmap_haplotypes", "brindle_haplotypes", "corrib_haplotypes" or "binary_ped", not "bogus"|-summary_stats_only -filetype bogus
assume-chromosome|-assume_chromosome" must name a chromosome (1 to 22, X, Y, XY or MT, or NA for none), not "chr1"|-summary_stats_only -assume_chromosome chr1
EOF
# Nothing was read before the refusal.
expect_no_screen probability-scale "Inspecting data"

# Options that the run as configured would not use: refused naming what
# they need and what else can be done (never an option that the run could
# not take), or (options that only change a trace, or a method that a run
# without tests does not use) warned about once.
no_effect='has no effect unless the run uses'
while IFS='|' read -r name text args; do
  refused "$name" "!! Error (OptionProcessingException): Option \"$text." "${one[@]}" $args
done <<'EOF'
stratify-under-expected|-stratify_on" has no effect unless the run uses -method newml; remove it, or use -method newml|-frequentist 1 -method expected -pheno status -stratify_on sex
interaction|-interaction" has no effect unless the run uses -method newml; remove it, or use -method newml|-frequentist 1 -method expected -pheno status -cov_names age -interaction age
sex-column|-sex_column" has no effect unless the run uses -method newml; remove it, or use -method newml|-frequentist 1 -method expected -pheno status -sex_column sex
priors-without-bayesian|-prior_add" has no effect unless the run uses -bayesian with -pheno; remove it, or test one phenotype (-pheno) with -bayesian|-frequentist 1 -method expected -pheno status -prior_add 0 1 0 0.3
binary-priors-with-mpheno|-prior_add" has no effect unless the run uses -bayesian with -pheno; remove it, or test one phenotype (-pheno) with -bayesian|-bayesian 1 -method expected -mpheno bmi height -prior_add 0 1 0 0.3
qt-shape-with-mpheno|-prior_qt_a" has no effect unless the run uses -bayesian with -pheno; remove it, or test one phenotype (-pheno) with -bayesian|-bayesian 1 -method expected -mpheno bmi height -prior_qt_a 1
mqt-prior-with-pheno|-prior_mqt_c" has no effect unless the run uses -bayesian with -mpheno; remove it, or test several phenotypes (-mpheno) with -bayesian|-bayesian 1 -method expected -pheno bmi -prior_mqt_c 1
sample-limit-with-mpheno|-lower_sample_limit" has no effect unless the run uses -frequentist or -bayesian with -pheno; remove it, or test one phenotype (-pheno) with -frequentist or -bayesian|-bayesian 1 -method expected -mpheno bmi height -lower_sample_limit 50
call-thresh-under-expected|-call_thresh" has no effect unless the run uses -method threshold; remove it, or use -method threshold|-frequentist 1 -method expected -pheno status -call_thresh 0.8
total-prob-limit-under-threshold|-total_prob_limit" has no effect unless the run uses a -method other than threshold; remove it, or choose a -method other than threshold|-frequentist 1 -method threshold -pheno status -total_prob_limit 0.5
total-prob-limit-under-newml|-total_prob_limit" has no effect unless the run uses -renorm under -method newml (its tests count a sample as missing where its probabilities sum to less than 0.1, whatever this option says; with -renorm the option decides which samples are scaled to a sum of 1); remove it, or add -renorm|-frequentist 1 -method newml -pheno status -total_prob_limit 0.5
max-iterations-under-expected|-max_iterations" has no effect unless the run uses -method ml, em, score or newml; remove it, or test with -method ml, em, score or newml|-frequentist 1 -method expected -pheno status -max_iterations 5
tolerance-without-tests|-tolerance" has no effect unless the run uses -frequentist or -bayesian with -pheno; remove it, or test one phenotype (-pheno) with -frequentist or -bayesian|-summary_stats_only -tolerance 0.01
hwe-under-newml|-hwe" has no effect unless the run uses a -method other than newml; remove it, or choose another -method|-frequentist 1 -method newml -pheno status -hwe
table-name-without-database|-table_name" has no effect unless the run uses -odb; remove it, or write the results to a database with -odb instead of -o|-summary_stats_only -table_name results
description-without-database|-analysis_description" has no effect unless the run uses -odb; remove it, or write the results to a database with -odb instead of -o|-summary_stats_only -analysis_description words
raw-covariates-without-covariates|-use_raw_covariates" has no effect unless the run uses covariates (-cov_names, -cov_all, -cov_all_discrete or -cov_all_continuous); remove it, or test with covariates chosen by one of those options|-frequentist 1 -method expected -pheno status -use_raw_covariates
raw-covariates-summaries|-use_raw_covariates" has no effect unless the run uses covariates (-cov_names, -cov_all, -cov_all_discrete or -cov_all_continuous); remove it, or test with covariates chosen by one of those options|-summary_stats_only -use_raw_covariates
EOF
# Any method may come with -summary_stats_only: the summaries are those of
# a run without it (only threshold and expected count genotypes their own
# way), and the run says that the method changes nothing there.
run summaries "${one[@]}" "${summary[@]}" -o "$work/summaries.txt"
for method in score ml em newml; do
  run "summaries-$method" "${one[@]}" "${summary[@]}" -method $method -o "$work/summaries-$method.txt"
  expect_status "summaries-$method" 0
  expect_screen "summaries-$method" "WARNING : Option \"-method\" $no_effect -frequentist or -bayesian (without a test, only threshold and expected change the summary statistics); it is ignored."
  expect_same_rows "summaries-$method" "$work/summaries-$method.txt" "$work/summaries.txt"
done

# Values the run takes although no model can use them as a user may hope:
# a negative sample limit fits every model, as a limit of 0 does (and the
# low-sample warning says so); a prior variance of 0 leaves each Bayesian
# fit without a prior, which fails as a matrix error on every row.
run limit-0 "${one[@]}" "${test_status[@]}" -method expected -lower_sample_limit 0 -o "$work/limit-0.txt"
run limit-negative "${one[@]}" "${test_status[@]}" -method expected -lower_sample_limit -5 -o "$work/limit-negative.txt"
expect_status limit-negative 0
expect_screen limit-negative "!! WARNING: The number of samples (after exclusions) is less than the built-in limit of -5.
!! The limit is negative, so every model is fit, whatever its number of samples."
expect_same_rows limit-negative "$work/limit-negative.txt" "$work/limit-0.txt"
run qt-variance-0 -data "$data_root/newml/cohort.gen" "$data_root/newml/cohort.sample" -bayesian 1 -method expected \
  -pheno height -prior_qt_mean_b 0 -prior_qt_a 2 -prior_qt_b 1 -prior_qt_V_b 0 -o "$work/qt-variance-0.txt"
expect_status qt-variance-0 0
check_results qt-variance-0 "rows == 7" \
  "all(v(r, 'comment') == 'bayesian_add:model_not_fit:matrix_error' for r in by_rsid)" \
  "all(missing(r, 'bayesian_add_log10_bf') for r in by_rsid)"

# -genotype_field and -genotype_probability_scale against the formats of
# the genotype files, before any is read: a field that a format does not
# hold and a scale that no file's data use are refused; a field that a
# format without fields holds anyway is warned about.
bed=$data_root/bed_dosage_haps
vcf=$data_root/vcf
scale_unused='!! Error (OptionProcessingException): Option "-genotype_probability_scale" has no effect unless the run reads genotype probabilities (GEN or BGEN files, or a VCF field such as GP): the genotype files are read as calls; remove it'
while IFS='|' read -r name text args; do
  refused "$name" "$text" $args "${summary[@]}"
done <<EOF
field-gen|!! Error (OptionProcessingException): Option "-genotype_field" names the field GT, which the GEN file "a.gen" does not hold; it holds GP only (-genotype_field chooses the field of a VCF file); remove it.|-data a.gen a.sample -genotype_field GT
field-bed|!! Error (OptionProcessingException): Option "-genotype_field" names the field GP, which the binary PED file "$bed/calls.bed" does not hold; it holds GT only (-genotype_field chooses the field of a VCF file); remove it.|-data $bed/calls.bed $bed/samples.sample -genotype_field GP
field-dosage|which the dosage file "$bed/calls.dosage" does not hold; it holds dosages only|-data $bed/calls.dosage $bed/samples.sample -genotype_field GT
scale-vcf-calls|$scale_unused, or read the VCF field GP with -genotype_field GP.|-data $vcf/gt.vcf $vcf/vcf.sample -genotype_probability_scale phred
scale-bed|$scale_unused.|-data $bed/calls.bed $bed/samples.sample -genotype_probability_scale phred
EOF
expect_no_screen field-bed "Inspecting data"
while IFS='|' read -r name warning args; do
  run "$name" $args "${summary[@]}" -o "$work/$name.txt"
  expect_status "$name" 0
  if [ -n "$warning" ]; then
    expect_screen "$name" "WARNING : Option \"-genotype_field\" has no effect unless the run reads a VCF file: the $warning holds one kind of genotype data, read without it; it is ignored."
  else
    expect_no_screen "$name" "WARNING : Option"
  fi
done <<EOF
field-gp-gen|GEN file "a.gen"|-data a.gen a.sample -genotype_field GP
field-gp-bgen|BGEN file "a.bgen"|-data a.bgen a.sample -genotype_field GP
field-gt-bed|binary PED file "$bed/calls.bed"|-data $bed/calls.bed $bed/samples.sample -genotype_field GT
scale-vcf-gp||-data $vcf/gp.vcf $vcf/vcf.sample -genotype_field GP -genotype_probability_scale identity
scale-gen||-data a.gen a.sample -genotype_probability_scale identity
EOF
expect_same_rows field-gp-gen "$work/field-gp-gen.txt" "$work/summaries.txt"
run print-samples "${one[@]}" "${summary[@]}" -print_samples -o "$work/print-samples.txt"
expect_status print-samples 0
expect_screen print-samples "WARNING : Option \"-print_samples\" $no_effect -debugkw; it is ignored."
[ "$(grep -c 'WARNING : Option' "$work/print-samples.screen")" = 1 ] || fail "print-samples: the warning is not shown once"

# Genotype probabilities that cannot be probabilities stop the run naming
# file, line and field; a sum up to 1.01 (rounded text) is accepted.
cd "$work"
printf 'ID_1 ID_2 missing\n0 0 0\ns1 s1 0\ns2 s2 0\n' >two.sample
while IFS='|' read -r name probabilities text; do
  printf 'SNP1 rs1 1000 A G 1 0 0 0 1 0\nSNP2 rs2 2000 C T 0 0 1 %s\n' "$probabilities" >"$name.gen"
  set +e
  "$tamsel" -data "$name.gen" two.sample -summary_stats_only -o "$name.txt" >/dev/null 2>"$name.err"
  status=$?
  set -e
  [ "$status" = 255 ] || fail "$name: exit status $status"
  grep -qF -- "!! Error: (genfile::MalformedInputError): Source \"$name.gen\" is malformed on line 2, $text (sample 2)." \
    "$name.err" || fail "$name: $(cat "$name.err")"
done <<'EOF'
negative|-0.5 0.5 1|column 9: the genotype probability -0.5 is negative
above-one|90 0 0|column 9: the genotype probability 90 is above 1
not-a-number|nan 0 1|column 9: the genotype probability nan is not a number
infinite|0 inf 0|column 10: the genotype probability inf is infinite
sum-above-one|0.6 0.6 0|column 9: the genotype probabilities sum to 1.2, more than 1
EOF
printf 'SNP1 rs1 1000 A G 1 0 0 0.5 0.505 0.003\n' >rounded.gen
"$tamsel" -data rounded.gen two.sample -summary_stats_only -o rounded.txt >/dev/null 2>&1 || fail "rounded: a sum of 1.008 was refused"
cd "$data"

# BGEN files: stored sample identifiers must name the sample file's samples
# in order (each its row's ID_1 or ID_2); a phased flag other than 0 or 1
# names the file and the variant.
run bgen-ids "${one[@]/a.gen/a_ids.bgen}" "${summary[@]}" -o "$work/bgen-ids.txt"
expect_status bgen-ids 0
expect_rows bgen-ids "$work/bgen-ids.txt" "$data/expected_rows_a.txt"
run bgen-ids-2 -data a_ids2.bgen a_id2.sample "${summary[@]}" -o "$work/bgen-ids-2.txt"
expect_status bgen-ids-2 0
refused bgen-ids-swapped '!! Error: the samples of the genotype file "a_ids_swapped.bgen" and of the sample file "a.sample" differ.
!! The 2nd sample is "a3" in "a_ids_swapped.bgen" but ID_1 "a2", ID_2 "a2" in "a.sample".
!! The two files hold the same samples, but in another order.
!! Both files must list the same samples in the same order.
!! Quitting.' -data a_ids_swapped.bgen a.sample "${summary[@]}"
refused bgen-ids-other-file '!! The 1st sample is "s1" in "a_ids2.bgen" but ID_1 "a1", ID_2 "a1" in "a.sample".
!! A sample'"'"'s name in the genotype file must be its ID_1 or ID_2, or the two joined by "_".' \
  -data a_ids2.bgen a.sample "${summary[@]}"
run bgen-phased-flag -data a_phased_flag.bgen a.sample "${summary[@]}" -o "$work/bgen-phased-flag.txt"
expect_status bgen-phased-flag 255
expect_screen bgen-phased-flag '!! Error: (BGenError): Source "a_phased_flag.bgen" is malformed at variant 3: the phased flag is 2; only 0 (unphased) and 1 (phased) exist.'

# A covariate of 1e300 among five ordinary values is normalised, not
# dropped: with n = 6 and one value L far beyond the others the mean is
# about L/6, the standard deviation L/sqrt(6), so L maps to 5 sqrt(6)/6 =
# 2.0412 and the others to -sqrt(6)/6 = -0.4082. Values whose spread
# exceeds a double (three of 1.7e308 and three of -1.7e308: standard
# deviation 1.7e308 sqrt(6/5), above the largest double) stop the run
# naming the column.
cd "$work"
sed '3s/ 30 / 1e300 /' "$data/a.sample" >huge.sample
awk 'NR <= 2 { print; next } { $4 = (NR % 2 ? "1.7e308" : "-1.7e308"); print }' "$data/a.sample" >spread.sample
cd "$data"
run huge-covariate -data a.gen "$work/huge.sample" "${test_status[@]}" -method expected -cov_names age \
  -o "$work/huge-covariate.txt"
expect_status huge-covariate 0
expect_screen huge-covariate "(normalised): 0        -0.4082  2.0412"
refused spread-covariate "(genfile:InputError): An input error occured in source \"file://$work/spread.sample\": the values of column \"age\" cannot be normalised: their standard deviation is not a finite number" \
  -data a.gen "$work/spread.sample" "${test_status[@]}" -method expected -cov_names age

# Every error that ends a run names the file or option and the reason.
mkdir -p "$work/folder"
refused missing-data '(genfile::ResourceNotOpenedError): The input file "missing.gen" cannot be opened: it does not exist.' \
  -data missing.gen a.sample "${summary[@]}"
refused folder-data "The input file \"$work/folder\" cannot be opened: it is a folder, not a file." \
  -data "$work/folder" a.sample "${summary[@]}"
refused folder-sample "The input file \"$work/folder\" cannot be opened: it is a folder, not a file." \
  -data a.gen "$work/folder" "${summary[@]}"
run output-folder "${one[@]}" "${summary[@]}" -o nodir/out.txt
expect_status output-folder 255
expect_screen output-folder 'The output file "nodir/out.txt" cannot be opened for writing: the folder "nodir" does not exist.'
expect_no_screen output-folder "Inspecting data"
refused unknown-pheno 'COMPUTER SAYS NO!!!!!! You specified -pheno nosuch
        this is not one of the phenotypes in the sample files.
        The phenotype columns (of type B or P) are: status, bmi, height.' "${one[@]}" -frequentist 1 -method expected -pheno nosuch
refused pipe-gen 'the file must be seekable, since it is read more than once, but it is a pipe or a process substitution' \
  -data <(cat a.gen) a.sample "${summary[@]}"
refused pipe-vcf 'the file must be seekable, since it is read more than once, but it is a pipe or a process substitution' \
  -data <(cat "$data_root/vcf/gt.vcf") "$data_root/vcf/vcf.sample" -filetype vcf "${summary[@]}"
run pipe-bgen -data <(cat a.bgen) a.sample -filetype bgen "${summary[@]}" -o "$work/pipe-bgen.txt"
expect_status pipe-bgen 0
expect_rows pipe-bgen "$work/pipe-bgen.txt" "$data/expected_rows_a.txt"

finish
