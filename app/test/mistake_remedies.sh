#!/usr/bin/env bash
# Mistakes a new user makes, each answered with the message the program has
# always given, then a line that names what the user typed and what to do
# instead; and conditions and options that would do nothing, or nothing
# sound, without a word. Where the remedy is a command, the command is run
# and the corrected input is accepted.
source "$(dirname "$0")/run_common.bash"

# expect_in_order NAME FIRST SECOND: the screen of run NAME holds FIRST, and
# SECOND after it.
expect_in_order() {
  local screen
  screen=$(cat "$work/$1.screen")
  if [[ "$screen" != *"$2"* ]]; then
    fail "$1: screen lacks: $2"
    sed 's/^/    | /' "$work/$1.screen" | tail -n 8
  elif [[ "${screen#*"$2"}" != *"$3"* ]]; then
    fail "$1: screen lacks, after the first message: $3"
    sed 's/^/    | /' "$work/$1.screen" | tail -n 8
  fi
}

# A binary phenotype coded as PLINK codes it (a.sample's status plus 1), and
# a sample file whose ID_1 is PLINK 2's family ID, 0 for samples without one.
awk 'NR > 2 { $6 = $6 + 1 } 1' "$data/a.sample" >"$work/plink_status.sample"
awk 'NR > 2 { $1 = 0 } 1' "$data/a.sample" >"$work/plink2.sample"
cut -f 1-8 "$data_root/vcf/gp.vcf" >"$work/sites.vcf"
# VCF 4.3 files as PLINK 2 writes them from samples whose IDs hold "_":
# each name is the FID and the IID joined by "_" (c1_s1_c1_s1), and the
# user's sample file, named after the VCF file, has them as ID_1 and ID_2.
for stem in v43:gt v43gp:gp; do
  sed '1s/VCFv4.2/VCFv4.3/; /^#CHROM/s/\ts\([0-9]*\)/\tc1_s\1_c1_s\1/g' "$data_root/vcf/${stem#*:}.vcf" >"$work/${stem%:*}.vcf"
  awk 'NR > 2 { $1 = "c1_" $1; $2 = "c1_" $2 } 1' "$data_root/vcf/vcf.sample" >"$work/${stem%:*}.sample"
done
# A sample file with NA (bmi of a2) and -9 (age of a3) for missing values.
awk 'NR == 4 { $7 = "NA" } NR == 5 { $4 = "-9" } 1' "$data/a.sample" >"$work/na_and_minus_nine.sample"
cp "$data_root/bed_dosage_haps/calls.bim" "$data_root/bed_dosage_haps/calls.fam" "$work/"
head -c 16 "$data_root/bed_dosage_haps/calls.bed" >"$work/calls.bed"

summary="-summary_stats_only -o WORK/out.txt"
newml="-data a.gen a.sample -method newml -pheno status -o WORK/out.txt"
expected="-data a.gen a.sample -frequentist 1 -method expected -pheno status -o WORK/out.txt"
# One row per case: name, exit status, the message as it was, the line
# that follows it, the arguments (WORK stands for the scratch folder, DATA
# for the test data folder; runs start in data/run).
while IFS='|' read -r name expected_status first second args; do
  [ -n "$name" ] || continue
  first=${first//WORK/$work}
  second=${second//WORK/$work}
  args=${args//WORK/$work}
  run "$name" ${args//DATA/$data_root}
  expect_status "$name" "$expected_status"
  expect_in_order "$name" "$first" "$second"
done <<'ROWS'
range-start-after-end|255|!! ERROR: The range specification "1:2000-1000" is malformed.|!! The start, 2000, is after the end, 1000: for the positions from 1000 to 2000, write "-range 1:1000-2000".|-data a.gen a.sample -range 1:2000-1000 -summary_stats_only -o WORK/out.txt
range-start-after-end-any-chromosome|255|!! ERROR: The range specification "2000-1000" is malformed.|!! The start, 2000, is after the end, 1000: for the positions from 1000 to 2000, write "-range 1000-2000".|-data a.gen a.sample -range 2000-1000 -summary_stats_only -o WORK/out.txt

interaction-not-chosen|255|setup(): "age" is not among the covariates being tested..|!! -interaction takes covariates of the model: add "age" to -cov_names (-cov_names sex age).|-data a.gen a.sample -method newml -frequentist 1 -pheno status -cov_names sex -interaction age -o WORK/out.txt
interaction-not-chosen-by-kind|255|setup(): "age" is not among the covariates being tested..|!! -interaction takes covariates of the model, and -cov_all_discrete does not choose "age": choose the covariates by name with -cov_names instead, "age" among them.|-data a.gen a.sample -method newml -frequentist 1 -pheno status -cov_all_discrete -interaction age -o WORK/out.txt
interaction-no-such-covariate|255|setup(): "weight" is not among the covariates being tested..|!! The sample file has no covariate (type C or D) named "weight"; -interaction takes covariates of the model, which are: sex, age.|-data a.gen a.sample -method newml -frequentist 1 -pheno status -cov_names sex age -interaction weight -o WORK/out.txt

condition-on-rsid|255|!! Error (genfile::KeyNotFoundError): could not condition on SNP "rsid~rs999" because it was not found in the source "chain:a.gen".|!! -condition_on rs999 names a variant by its rsid, and no variant of the genotype file "a.gen" has it (compared exactly, letter case included; a % stands for any text): snpid=ID matches the SNPID instead, and pos=1:1000 (chromosome:position) a position.|-data a.gen a.sample -condition_on rs999 -frequentist 1 -method expected -pheno status -o WORK/out.txt
condition-on-snpid-in-files|255|could not condition on SNP "snpid~RS1" because it was not found in the source "chain:./a_chr01.gen,./a_chr02.gen".|!! -condition_on snpid=RS1 names a variant by its SNPID (the column alternate_ids of the results), and no variant of the genotype files "./a_chr01.gen", "./a_chr02.gen" has it (compared exactly, letter case included; a % stands for any text): a plain identifier matches the rsid instead, and pos=1:1000 (chromosome:position) a position.|-data a_chr#.gen a.sample -condition_on snpid=RS1 -frequentist 1 -method expected -pheno status -o WORK/out.txt
condition-on-position-second-cohort|255|could not condition on SNP "position=02:1500" because it was not found in the source "chain:b_moved.gen".|!! -condition_on pos=2:1500 names a variant by its chromosome and position, and no variant of the genotype file "b_moved.gen" (cohort 2) is there: a plain identifier matches the rsid instead, and snpid=ID the SNPID.|-data a.gen a.sample b_moved.gen b.sample -condition_on pos=2:1500 -frequentist 1 -method expected -pheno status -o WORK/out.txt

prior-sd-missing|255|You must specify -prior_sd when using -method newml and bayesian tests..|!! Give -prior_sd the prior standard deviation of the baseline, then those of the genetic effects (add): 2 values. -prior_mean gives their means (0 unless given).|-data a.gen a.sample -method newml -bayesian 1 -pheno status -o WORK/out.txt
prior-sd-missing-strata|255|You must specify -prior_sd when using -method newml and bayesian tests..|!! Give -prior_sd the prior standard deviation of the baseline, then those of the genetic effects (add/sex=female, het/sex=female, add/sex=male, het/sex=male): 5 values. -prior_mean gives their means (0 unless given).|-data a.gen a.sample -method newml -bayesian 4 -pheno status -stratify_on sex -o WORK/out.txt

data-two-genotype-files|255|!! Error: (genfile::MalformedInputError): Source "b.gen" is malformed on line 1: Column "0" appears more than once.|!! Each pair of -data names the genotype file first, then its sample file: "b.gen", named second, is a genotype file too (by the ending of its name), and was read as the sample file of "a.gen". Each genotype file needs a sample file of its own, which lists its samples in their order: write -data a.gen a.sample b.gen b.sample.|-data a.gen b.gen -summary_stats_only -o WORK/out.txt
data-genotype-file-twice|255|!! Error: (genfile::MalformedInputError): Source "a.gen" is malformed on line 1: Column "0" appears more than once.|!! Each pair of -data names the genotype file first, then its sample file: "a.gen", named second, is the genotype file named first again, and was read as the sample file of "a.gen". Each genotype file needs a sample file of its own, which lists its samples in their order: write -data a.gen a.sample.|-data a.gen a.gen -summary_stats_only -o WORK/out.txt
data-two-genotype-files-one-sample-file|255|!! Error: (genfile::MalformedInputError): Source "a_unnormalised.gen" is malformed on line 1: Column "0.2" appears more than once.|!! Each pair of -data names the genotype file first, then its sample file: "a_unnormalised.gen", named second, is a genotype file too (by the ending of its name), and was read as the sample file of "b.gen". Each genotype file needs a sample file of its own, which lists its samples in their order (give each one's in place of <...>): -data a.gen a.sample b.gen b.sample a_unnormalised.gen <the sample file of a_unnormalised.gen>.|-data a.gen a.sample b.gen a_unnormalised.gen -summary_stats_only -o WORK/out.txt
data-pair-reversed|255|!! Error: (genfile::MalformedInputError): Source "a.gen" is malformed on line 1: Column "0" appears more than once.|!! Each pair of -data names the genotype file first, then its sample file: "a.gen", named second, was read as the sample file. Write -data a.gen a.sample.|-data a.sample a.gen -summary_stats_only -o WORK/out.txt

binary-coded-1-2|255|Column "status" expects 0 or 1 (control or case), found "2".|!! If column "status" is coded as PLINK codes it (1 control, 2 case, 0 or -9 missing), recode it to 0 and 1: awk 'NR > 2 { $6 = $6 == 2 ? 1 : $6 == 1 ? 0 : "NA" } 1' WORK/plink_status.sample > WORK/plink_status_recoded.sample|-data a.gen WORK/plink_status.sample -summary_stats_only -o WORK/out.txt

family-id-as-id-1|255|!! Error: (genfile::DuplicateIndividualError) A duplicate sample occurs on line 4 of the file "WORK/plink2.sample".|!! Its ID_1, "0", is also that of line 3: ID_1 must differ between samples. PLINK 2's .sample files hold the family ID (FID) there, 0 where there is none, which members of a family share; joined to ID_2 it is unique: awk 'NR > 2 { $1 = $1 "_" $2 } 1' WORK/plink2.sample > WORK/plink2_unique.sample|-data a.gen WORK/plink2.sample -summary_stats_only -o WORK/out.txt

bed-size|255|need 3 + 7 x 2 = 17 bytes (3 header bytes, then a byte per four samples for each variant).|!! The .bed, .bim and .fam files must be the three files of one set, written together: check that "WORK/calls.bim" and "WORK/calls.fam" are those of this .bed file, and copy or write the set again if the .bed file was cut short (by a full disk or an interrupted copy).|-data WORK/calls.bed DATA/bed_dosage_haps/samples.sample -summary_stats_only -o WORK/out.txt
vcf-of-sites|255|the file has no samples to analyse: its column header (line 10) ends at INFO, without the FORMAT column and a column per sample.|!! A VCF file of sites lists variants without genotypes: give -data the VCF file that holds the samples' genotypes (a FORMAT column, such as GT, and a column per sample).|-data WORK/sites.vcf DATA/vcf/vcf.sample -summary_stats_only -o WORK/out.txt
vcf-4.3|255|!! Error: (genfile::FormatUnsupportedError): Source "WORK/v43.vcf" is in format "VCFv4.3", which is unsupported.|!! VCF files of versions 4.0 to 4.2 are read. For genotype probabilities (GP) or calls, convert the file to BGEN: plink2 --vcf WORK/v43.vcf dosage=GP --double-id --export bgen-1.2 ref-first id-paste=iid --out WORK/v43_bgen (dosage=DS for a file of DS), then give -data WORK/v43_bgen.bgen and your sample file; ref-first keeps REF as alleleA, as a VCF file is read, id-paste=iid names the samples as the VCF file does, and --out names files of their own (PLINK 2 also writes WORK/v43_bgen.sample, which holds no phenotype or covariate). PLINK 2 keeps one dosage per sample, and the BGEN holds probabilities made from it, with the dosage of the GP. PLINK 2's --export vcf-4.2 writes no GP: it writes GP in VCF 4.3 only, and DS, which it writes in 4.2, is not read as genotypes.|-data WORK/v43.vcf WORK/v43.sample -summary_stats_only -o WORK/out.txt
vcf-4.3-gp|255|!! Error: (genfile::FormatUnsupportedError): Source "WORK/v43gp.vcf" is in format "VCFv4.3", which is unsupported.|!! VCF files of versions 4.0 to 4.2 are read. For genotype probabilities (GP) or calls, convert the file to BGEN: plink2 --vcf WORK/v43gp.vcf dosage=GP --double-id --export bgen-1.2 ref-first id-paste=iid --out WORK/v43gp_bgen (dosage=DS for a file of DS), then give -data WORK/v43gp_bgen.bgen and your sample file; ref-first keeps REF as alleleA, as a VCF file is read, id-paste=iid names the samples as the VCF file does, and --out names files of their own (PLINK 2 also writes WORK/v43gp_bgen.sample, which holds no phenotype or covariate). PLINK 2 keeps one dosage per sample, and the BGEN holds probabilities made from it, with the dosage of the GP. PLINK 2's --export vcf-4.2 writes no GP: it writes GP in VCF 4.3 only, and DS, which it writes in 4.2, is not read as genotypes.|-data WORK/v43gp.vcf WORK/v43gp.sample -genotype_field GP -summary_stats_only -o WORK/out.txt

missing-code-replaces-na|255|!! Error: (genfile::MalformedInputError): Source "WORK/na_and_minus_nine.sample" is malformed on line 4, column 7: Column "bmi" expects a finite number, found "NA".|!! NA is not a missing value here: -missing_code -9 replaced the default, NA. To keep both, write -missing_code -9,NA.|-data a.gen WORK/na_and_minus_nine.sample -missing_code -9 -summary_stats_only -o WORK/out.txt

exclusion-matches-nobody|0|!! WARNING: -exclude_samples_where sex=zzz excludes no sample: no sample has "zzz" in the column "sex" of the sample file.|!! The column "sex" holds female, male; texts are compared as written, letter case included.|-data a.gen a.sample -exclude_samples_where sex=zzz -summary_stats_only -o WORK/out.txt
inclusion-matches-nobody|0|!! WARNING: -include_samples_where sex=Male includes no sample: no sample has "Male" in the column "sex" of any sample file.|!! The column "sex" holds female, male; texts are compared as written, letter case included.|-data a.gen a.sample b.gen b.sample -include_samples_where sex=Male -include_samples_where sex=female -summary_stats_only -o WORK/out.txt
exclusion-of-missing-matches-nobody|0|!! WARNING: -exclude_samples_where bmi=NA excludes no sample: no sample lacks a value in the column "bmi" of the sample file.|!! The column "bmi" holds 20.5, 22, 23.5, 25, 26.5 and 1 more;|-data a.gen a.sample -exclude_samples_where bmi=NA -summary_stats_only -o WORK/out.txt
exclusion-of-number-matches-nobody|0|!! WARNING: -exclude_samples_where bmi=21 excludes no sample: no sample has "21" in the column "bmi" of the sample file.|!! The column "bmi" holds 20.5, 22, 23.5, 25, 26.5 and 1 more; it holds numbers, which are compared by value (2 matches 2.0).|-data a.gen a.sample -exclude_samples_where bmi=21 -summary_stats_only -o WORK/out.txt
exclusion-of-text-from-numbers|0|!! WARNING: -exclude_samples_where age=old excludes no sample: no sample has "old" in the column "age" of the sample file.|!! The column "age" holds 30, 37, 44, 51, 58 and 1 more; it holds numbers, which are compared by value (2 matches 2.0), and "old" is not a number.|-data a.gen a.sample -exclude_samples_where age=old -summary_stats_only -o WORK/out.txt
stratified-by-phenotype|255|!! Error (OptionProcessingException): Option "-stratify_on" names "status", the phenotype tested (-pheno): each stratum would hold a single level of it, where no genetic effect can be estimated.| Stratify on a discrete covariate (type D) instead, or remove -stratify_on.|-data a.gen a.sample -method newml -frequentist 1 -pheno status -stratify_on status -o WORK/out.txt
stratified-by-continuous-column|255|argument to -stratify_on must be a discrete covariate..|!! The sample file has a column "bmi", but it is not discrete. Its discrete columns (of type B or D) other than the phenotype tested are: sex.|-data a.gen a.sample -method newml -frequentist 1 -pheno status -stratify_on bmi -o WORK/out.txt
ROWS

# The format hint follows only the errors of a file that may be in another
# format; these files are in the format they were read as.
for name in bed-size vcf-of-sites vcf-4.3; do
  expect_no_screen "$name" "was opened as"
done
# A condition that matches samples, and the exclusion of the case above
# (whose column holds "zzz" nowhere), warn of nothing else; the phenotype is
# refused before any file is read.
run exclusion-matches -data a.gen a.sample -exclude_samples_where sex=male -summary_stats_only -o "$work/out.txt"
expect_status exclusion-matches 0
expect_no_screen exclusion-matches "WARNING"
expect_no_screen stratified-by-phenotype "Inspecting data"
expect_no_screen exclusion-matches-nobody "SNPs left"

# The advised -prior_sd count is the one the model takes.
run prior-sd-as-advised -data a.gen a.sample -method newml -bayesian 4 -pheno status -stratify_on sex \
  -prior_sd 1 1 1 1 1 -o "$work/out.txt"
expect_status prior-sd-as-advised 0

# remedy_works NAME PREFIX: runs the command that the screen of run NAME
# gives after PREFIX, sets $remedied to the sample file it writes (the last
# word of the command), and expects a summaries run on that file to pass.
remedy_works() {
  local command
  command=$(grep -F -- "$2" "$work/$1.screen" | head -n 1)
  command=${command#*"$2"}
  remedied=${command##*> }
  remedied=${remedied#\'}
  remedied=${remedied%\'}
  if ! (cd "$data" && bash -c "$command") || [ ! -s "$remedied" ]; then
    fail "$1: the command given did not write $remedied: $command"
    return
  fi
  run "$1-remedied" -data a.gen "$remedied" -summary_stats_only -o "$work/out.txt"
  expect_status "$1-remedied" 0
}
# Recoded, the PLINK coding gives back a.sample's 0 and 1, character for character.
remedy_works binary-coded-1-2 "recode it to 0 and 1: "
cmp -s "$remedied" "$data/a.sample" || fail "binary-coded-1-2: the recoded file differs from a.sample"
# The identifiers joined: each ID_1 is 0_ and the ID_2.
remedy_works family-id-as-id-1 "joined to ID_2 it is unique: "
if [ "$(awk 'NR > 2 && $1 != "0_" $2' "$remedied" | wc -l)" != 0 ]; then
  fail "family-id-as-id-1: an ID_1 is not 0_ and its ID_2"
fi
# A compressed sample file with a blank in its name: the command reads it
# through gzip and quotes both names.
gzip -c "$work/plink2.sample" >"$work/plink 2.sample.gz"
run family-id-compressed -data a.gen "$work/plink 2.sample.gz" -summary_stats_only -o "$work/out.txt"
expect_status family-id-compressed 255
expect_screen family-id-compressed "joined to ID_2 it is unique: gzip -dc '$work/plink 2.sample.gz' | awk 'NR > 2 { \$1 = \$1 \"_\" \$2 } 1' > '$work/plink 2_unique.sample'"
remedy_works family-id-compressed "joined to ID_2 it is unique: "
cmp -s "$remedied" "$work/plink2_unique.sample" || fail "family-id-compressed: the joined file differs from the plain one's"
# Where the file the advice would name is longer than a file name may be
# (the sample file's own name leaves no room for "_recoded"), the run ends
# all the same, and the advice names a short file beside the user's.
long=$(printf 'x%.0s' {1..245})
cp "$work/plink_status.sample" "$work/$long.sample"
run long-name-recoded -data a.gen "$work/$long.sample" -summary_stats_only -o "$work/out.txt"
expect_status long-name-recoded 255
expect_screen long-name-recoded "> $work/samples_recoded.sample"
remedy_works long-name-recoded "recode it to 0 and 1: "
cmp -s "$remedied" "$data/a.sample" || fail "long-name-recoded: the recoded file differs from a.sample"
sed '1s/VCFv4.2/VCFv4.3/' "$data_root/vcf/gt.vcf" >"$work/$long.vcf"
run long-name-vcf-4.3 -data "$work/$long.vcf" "$data_root/vcf/vcf.sample" -summary_stats_only -o "$work/out.txt"
expect_status long-name-vcf-4.3 255
expect_screen long-name-vcf-4.3 "--out $work/converted_bgen (dosage=DS"

# The remedies of the messages above, followed as they are written, give
# runs that complete. advised NAME PREFIX: what the screen of run NAME
# writes after the last PREFIX of its line, to the end of that line,
# without its full stop.
advised() {
  local line
  line=$(grep -F -- "$2" "$work/$1.screen" | head -n 1)
  line=${line##*"$2"}
  printf '%s' "${line%.}"
}
# -data as the messages write it; a sample file the message cannot know is
# filled in (a_unnormalised.gen holds the samples of a.sample, in a file of
# its own: one sample file given to two cohorts is refused).
cp "$data/a.sample" "$work/a_unnormalised.sample"
for name in data-two-genotype-files data-genotype-file-twice data-two-genotype-files-one-sample-file; do
  command=$(advised "$name" "-data ")
  read -ra words <<<"-data ${command//<the sample file of a_unnormalised.gen>/$work/a_unnormalised.sample}"
  run "$name-followed" "${words[@]}" -summary_stats_only -o "$work/out.txt"
  expect_status "$name-followed" 0
done
read -ra words <<<"$(advised missing-code-replaces-na "To keep both, write ")"
run missing-code-followed -data a.gen "$work/na_and_minus_nine.sample" "${words[@]}" -frequentist 1 -method expected \
  -pheno bmi -cov_names age -o "$work/out.txt"
expect_status missing-code-followed 0
# Both codes are missing: a2 (no bmi) and a3 (no age) drop out of the test.
[ "$(rows "$work/out.txt" | awk 'NR == 1 { for (i = 1; i <= NF; ++i) c[$i] = i; next } { print $c["all_total"]; exit }')" = 4 ] ||
  fail "missing-code-followed: a test without a2 and a3 should count 4 samples"
run stratified-as-advised -data a.gen a.sample -method newml -frequentist 1 -pheno status \
  -stratify_on "$(advised stratified-by-continuous-column "other than the phenotype tested are: ")" -o "$work/out.txt"
expect_status stratified-as-advised 0
# A number matches by value: 22.0 is the 22 of a2.
run exclusion-by-value -data a.gen a.sample -exclude_samples_where bmi=22.0 -summary_stats_only -o "$work/out.txt"
expect_status exclusion-by-value 0
expect_no_screen exclusion-by-value "WARNING"
expect_screen exclusion-by-value "...after exclusions : 5 "
# The conversion of a VCF 4.3 file (calls, and GP) by the PLINK 2 command
# given (scripts/install-deps.sh installs PLINK 2): it leaves the user's
# sample file, named after the VCF file, as it was, and the BGEN file it
# writes names the samples as the VCF file does, so that the same sample
# file reads it, giving the rows of the same data as VCF 4.2 (the calls
# exactly; GP as the dosage PLINK 2 keeps, so that the allele frequencies
# agree to the digits written).
if command -v plink2 >/dev/null; then
  for name in vcf-4.3:v43 vcf-4.3-gp:v43gp; do
    stem=${name#*:}
    name=${name%:*}
    command=$(advised "$name" "convert the file to BGEN: ")
    command=${command%% (dosage=DS*}
    sum=$(sha256sum <"$work/$stem.sample")
    if ! (cd "$work" && bash -c "$command") >"$work/$name-plink2.screen" 2>&1; then
      fail "$name: the PLINK 2 command given failed: $command"
      continue
    fi
    [ "$(sha256sum <"$work/$stem.sample")" = "$sum" ] || fail "$name: the PLINK 2 command changed the sample file"
    bgen=$(advised "$name" "then give -data ")
    bgen=${bgen%% and your sample file*}
    run "$name-followed" -data "$bgen" "$work/$stem.sample" -summary_stats_only -o "$work/$name-followed.txt"
    expect_status "$name-followed" 0
  done
  run vcf-4.2 -data "$data_root/vcf/gt.vcf" "$data_root/vcf/vcf.sample" -summary_stats_only -o "$work/vcf-4.2.txt"
  run vcf-4.2-gp -data "$data_root/vcf/gp.vcf" "$data_root/vcf/vcf.sample" -genotype_field GP -summary_stats_only \
    -o "$work/vcf-4.2-gp.txt"
  # Every column but alternate_ids (the BGEN file's SNPID) and, for GP, the
  # counts that the probabilities give.
  if ! diff <(rows "$work/vcf-4.2.txt" | cut -d ' ' -f 2-) <(rows "$work/vcf-4.3-followed.txt" | cut -d ' ' -f 2-) \
    >"$work/vcf-4.3.diff"; then
    fail "vcf-4.3: the rows of the BGEN file differ from those of the same calls in VCF 4.2"
    sed 's/^/    | /' "$work/vcf-4.3.diff" | head -n 10
  fi
  maf() {
    rows "$1" | awk 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i == "all_maf") c = i; next } { print $2, $c }'
  }
  if ! paste -d ' ' <(maf "$work/vcf-4.2-gp.txt") <(maf "$work/vcf-4.3-gp-followed.txt") |
    awk '$1 != $3 || ($2 - $4) ^ 2 > (1e-5 * $2) ^ 2 { print; bad = 1 } END { exit bad }' >"$work/vcf-4.3-gp.diff"; then
    fail "vcf-4.3-gp: the allele frequencies of the BGEN file differ from those of the GP in VCF 4.2"
    sed 's/^/    | /' "$work/vcf-4.3-gp.diff" | head -n 10
  fi
else
  fail "plink2 is not installed (scripts/install-deps.sh installs it): the PLINK 2 conversion was not followed"
fi

finish
