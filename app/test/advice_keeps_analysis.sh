#!/usr/bin/env bash
# Advice is a command the user pastes: each refused command line below is
# followed as its advice prints it, and the run that follows must give the
# analysis of the user's own files and options (the rows of the run the
# user meant, made here without the advice), without writing over any file
# that was there before.
source "$(dirname "$0")/run_common.bash"
repo=$(cd "$(dirname "$0")/../.." && pwd)

# The join of a study run in pieces, as installed.
mkdir "$work/bin"
ln -s "$repo/scripts/join-pieces.sh" "$work/bin/tamsel-join-pieces"
export PATH="$work/bin:$PATH"

study=$work/study
mkdir "$study"
run_folder=$study
times='_fit_time$'

# The user's files: 5-column GEN files of chromosome X split in chunks (read
# with -assume_chromosome X), chunks of chromosome 7 named so only by their
# file name, files of chromosomes 1 and 2 with a file of chromosome 3 beside
# them, and a VCF file split in two parts.
cp "$data_root/newml/cohort.sample" "$study/study.sample"
grep '^X ' "$data_root/newml/cohort.gen" | cut -d' ' -f2- >"$study/study.chrX.gen"
sed -n 1p "$study/study.chrX.gen" >"$study/study.chrX.chunk1.gen"
sed -n 2p "$study/study.chrX.gen" >"$study/study.chrX.chunk2.gen"
grep '^01 ' "$data_root/newml/cohort.gen" | cut -d' ' -f2- >"$study/study.chr7.gen"
sed -n 1,2p "$study/study.chr7.gen" >"$study/study.chr7.chunk1.gen"
sed -n '3,$p' "$study/study.chr7.gen" >"$study/study.chr7.chunk2.gen"
cp "$data/a.sample" "$data/a.gen" "$data/a_chr01.gen" "$data/a_chr02.gen" "$study/"
sed 's/rs/rs3_/; s/SNP/SNP3_/' "$data/a_chr02.gen" >"$study/a_chr03.gen"
vcf=$data_root/vcf/gp.vcf
cp "$data_root/vcf/vcf.sample" "$study/v.sample"
{ grep '^#' "$vcf"; grep -v '^#' "$vcf" | grep '^1	'; } >"$study/v.vcf"
{ grep '^#' "$vcf"; grep -v '^#' "$vcf" | grep '^1	' | sed -n 1,2p; } >"$study/v.part1.vcf"
{ grep '^#' "$vcf"; grep -v '^#' "$vcf" | grep '^1	' | sed -n '3,$p'; } >"$study/v.part2.vcf"
# Files of the names that the advice on sample files would have used.
printf 'mine\n' >"$study/c1_12_recoded.sample"
printf 'mine\n' >"$study/famx_unique.sample"
# Files of one study in a folder per chromosome (GEN, and VCF of chromosomes
# 1 and X); a VCF file in parts, named with blanks, as is its sample file;
# and GEN chunks whose first lacks its last line end, plain and compressed.
mkdir "$study/chr1" "$study/chr2" "$study/chrX"
cp "$data/a_chr01.gen" "$study/chr1/study.gen"
cp "$data/a_chr02.gen" "$study/chr2/study.gen"
{ grep '^#' "$vcf"; grep -v '^#' "$vcf" | grep '^1	'; } >"$study/chr1/study.vcf"
{ grep '^#' "$vcf"; grep -v '^#' "$vcf" | grep '^X	'; } >"$study/chrX/study.vcf"
cp "$study/v.part1.vcf" "$study/my v.part1.vcf"
cp "$study/v.part2.vcf" "$study/my v.part2.vcf"
cp "$study/v.sample" "$study/my v.sample"
printf '%s' "$(cat "$data/a_chr01.gen")" >"$study/open.chunk1.gen"
cp "$data/a_chr02.gen" "$study/open.chunk2.gen"
gzip -c "$study/open.chunk1.gen" >"$study/open.chunk1.gen.gz"
gzip -c "$study/open.chunk2.gen" >"$study/open.chunk2.gen.gz"
# The same files in folders named with "=", and with a dash and blanks in
# their names; a folder of shared data beside the study's own (GEN files of
# chromosomes 1 and 2, VCF files of chromosomes 1 and X); a list of the
# variants of chromosome X.
mkdir "$study/chr=1" "$study/chr=2" "$study/pop=EUR" "$study/b" "$study/results"
cp "$data/a_chr01.gen" "$study/chr=1/study.gen"
cp "$data/a_chr02.gen" "$study/chr=2/study.gen"
cp "$data/a_chr01.gen" "$study/pop=EUR/s.gen"
cp "$data/a_chr02.gen" "$study/b/s.gen"
cp "$data/a_chr01.gen" "$study/-part a.gen"
cp "$data/a_chr02.gen" "$study/-part b.gen"
mkdir -p "$study/shared/chr1" "$study/shared/chrX"
cp "$data/a_chr01.gen" "$study/shared/one.gen"
cp "$data/a_chr02.gen" "$study/shared/two.gen"
cp "$study/chr1/study.vcf" "$study/shared/chr1/"
cp "$study/chrX/study.vcf" "$study/shared/chrX/"
cp "$data/a.sample" "$study/v.sample" "$study/shared/"
grep -v '^#' "$study/chrX/study.vcf" | cut -f 3 >"$study/chrX.txt"
# A file of the user's of the name that the first piece of a row would write.
printf 'mine\n' >"$study/results/pieces-of-shared-data_1.txt"
(cd "$study" && find . -type f -exec sha256sum -- {} +) >"$work/before.sha256"

newml_x="-method newml -frequentist 1 -pheno status -sex_column sex -lower_sample_limit 1"
newml="-method newml -frequentist 1 -pheno status -lower_sample_limit 1"
expected="-frequentist 1 -method expected -pheno status -lower_sample_limit 1"

# follow NAME ARGS...: runs the refused command line ARGS (status 255, no
# results), then what its advice says: a command before ", then give "
# (run in the study folder) and the options after it, which take the place
# of those they name; or runs as pieces, each with the other options of
# ARGS (those a piece names itself taken from it), joined by
# tamsel-join-pieces. Sets $followed to the results file of the run that
# follows. Every run writes -o NAME.txt, in the folder $outdir where that is
# set (ending in /); where $database names a file, every run writes to it
# with -odb in place of an -o of its own, and pieces are its analyses.
follow() {
  local name=$1
  shift
  local typed=("$@")
  local -a out=(-o "${outdir:-}$name.txt")
  [ -z "${database:-}" ] || out=(-odb "$database")
  local database_before=
  if [ -n "${database:-}" ] && [ -e "$study/$database" ]; then
    database_before=$(sha256sum <"$study/$database")
  fi
  run "$name" "${typed[@]}" "${out[@]}"
  expect_status "$name" 255
  [ ! -e "$study/${outdir:-}$name.txt" ] || fail "$name: the refused run wrote results"
  if [ -n "$database_before" ] && [ "$(sha256sum <"$study/$database")" != "$database_before" ]; then
    fail "$name: the refused run changed the database"
  fi
  followed=$study/${outdir:-}$name-followed.txt
  [ -z "${database:-}" ] || followed=$study/$database
  if screen_holds "$name" "as pieces of one study"; then
    local fragments joined word
    fragments=$(advised "$name" "run tamsel once with " ", then tamsel-join-pieces ")
    local -a results=()
    while IFS= read -r fragment || [ -n "$fragment" ]; do
      eval "local -a piece=($fragment)"
      kept=("${typed[@]}")
      for word in "${piece[@]}"; do
        [[ ! "$word" =~ ^-[a-z] ]] || without "$word" "${kept[@]}"
      done
      local kept_typed=("${kept[@]}")
      [ -z "${database:-}" ] || kept_typed+=("${out[@]}")
      run "$name-piece${#results[@]}" "${kept_typed[@]}" "${piece[@]}"
      expect_status "$name-piece${#results[@]}" 0
      results+=(x)
    done < <(printf '%s' "$fragments" | sed 's/, once with /\n/g')
    [ -z "${database:-}" ] || return 0
    joined=$(advised "$name" ", then tamsel-join-pieces " ". ")
    (cd "$study" && bash -c "tamsel-join-pieces $joined") || fail "$name: the join advised failed: $joined"
    eval "local -a target=(${joined##*>})"
    cp "$study/${target[0]}" "$followed"
    return
  fi
  if screen_holds "$name" ", then give "; then
    local command
    command=$(advised "$name" "holds them all" ", then give " | sed -E 's/^.*(of each|compressed again): //')
    (cd "$study" && bash -c "$command") || fail "$name: the command advised failed: $command"
  fi
  eval "local -a advice=($(advised "$name" "${prefix:-, then give }" "${end:-}"))"
  without "${advice[0]}" "${typed[@]}"
  run "$name-followed" "${kept[@]}" "${advice[@]}" "${out[@]/$name.txt/$name-followed.txt}"
  expect_status "$name-followed" 0
}

# 1. Chunks of chromosome X read with -assume_chromosome X: the wildcard would
# read them as chromosomes 01 and 02, tested as autosomes without the males'
# haploid coding.
run x-meant -data study.chrX.gen study.sample -assume_chromosome X $newml_x -o x-meant.txt
expect_status x-meant 0
follow x-chunks -data study.chrX.chunk1.gen study.sample study.chrX.chunk2.gen study.sample \
  -assume_chromosome X $newml_x
expect_no_screen x-chunks "-data 'study.chrX.chunk#.gen'"
expect_same_rows_but x-chunks "$followed" "$study/x-meant.txt" "$times"
chromosomes=$(rows "$followed" | awk 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i == "chromosome") c = i; next } { print $c }' | sort -u)
[ "$chromosomes" = 0X ] || fail "x-chunks: rows on $chromosomes, not 0X"

# Chunks of chromosome 7 without -assume_chromosome: their chunk numbers
# must not become chromosomes.
run seven-meant -data study.chr7.gen study.sample $newml -o seven-meant.txt
follow seven-chunks -data study.chr7.chunk1.gen study.sample study.chr7.chunk2.gen study.sample $newml
expect_same_rows_but seven-chunks "$followed" "$study/seven-meant.txt" "$times"

# 2. Files of chromosomes 1 and 2 with a file of chromosome 3 beside them:
# the wildcard would read that file too.
follow three-beside -data a_chr01.gen a.sample a_chr02.gen a.sample -summary_stats_only
expect_screen three-beside "also reads a_chr03.gen"
found=$(rows "$followed" | awk 'NR > 1 { printf "%s%s", sep, $2; sep = " " }')
[ "$found" = "rs1 rs2 rs3 rs4 rs5 rs6 rs7" ] || fail "three-beside: rows of $found"
# Where nothing else lies beside them, the wildcard is the advice, and it
# names the files it reads.
mv "$study/a_chr03.gen" "$work/"
prefix="each as the chromosome that its name gives: " follow two-alone -data a_chr01.gen a.sample a_chr02.gen a.sample -summary_stats_only
expect_screen two-alone "which here reads a_chr01.gen and a_chr02.gen"
[ "$(rows "$followed" | awk 'NR > 1' | wc -l)" = 7 ] || fail "two-alone: not the 7 variants"
mv "$work/a_chr03.gen" "$study/"

# VCF files split in parts, whose part numbers are no chromosomes: run as
# pieces and joined, they give the rows of the whole file (but the index of
# each piece's rows, which counts from 1).
run vcf-meant -data v.vcf v.sample $expected -o vcf-meant.txt
follow vcf-parts -data v.part1.vcf v.sample v.part2.vcf v.sample $expected
expect_same_rows_but vcf-parts "$followed" "$study/vcf-meant.txt" "^index\$|$times"

# 3. -prior_sd for a phenotype of three levels: the values come in a block per
# level beyond the baseline; the user's priors were (1, 0.5) and (3, 0.4),
# so the prior's variances are 1, 0.25, 9 and 0.16.
prior=(-data "$data_root/newml/cohort.gen" "$data_root/newml/cohort.sample" -method newml -bayesian 1
  -lower_sample_limit 1 -pheno grade)
prefix="Write " end="," follow prior-blocks "${prior[@]}" -prior_sd 1 0.5 0.2 3 0.4 0.1
expect_screen prior-blocks-followed "$(printf '   1    0    0    0\n   0 0.25    0    0\n   0    0    9    0\n   0    0    0 0.16.')"
# Too few values are counted at once.
for given in "1" "1 2" "1 2 3"; do
  refused "prior-few-$given" 'Option "-prior_sd" takes 4 values in this run, not' "${prior[@]}" -prior_sd $given
done
refused prior-strata 'Option "-prior_sd" takes 3 values in this run, not 1' "${prior[@]/grade/status}" \
  -stratify_on site -prior_sd 1

# 4. Values that begin with a dash and name what the sample file holds run
# as the same options on plainly named columns do.
sed '1s/ bmi / -bmi /; 1s/ height$/ -qt/; 1s/ sex / -sex /' "$data_root/newml/cohort.sample" >"$study/dash.sample"
sed '3,$s/ NA / -NA /g' "$data_root/newml/cohort.sample" >"$study/dash_na.sample"
cohort=$data_root/newml/cohort
while IFS='|' read -r name dashed plain; do
  run "$name" -data "$cohort.gen" $dashed -o "$name.txt"
  expect_status "$name" 0
  run "$name-plain" -data "$cohort.gen" $plain -o "$name-plain.txt"
  expect_same_rows_but "$name" "$study/$name.txt" "$study/$name-plain.txt" "$times"
done <<EOF
pheno-dash|dash.sample -pheno -qt -frequentist 1 -method expected|$cohort.sample -pheno height -frequentist 1 -method expected
sex-column-dash|dash.sample $newml -sex_column -sex|$cohort.sample $newml -sex_column sex
exclude-where-dash|dash.sample -summary_stats_only -exclude_samples_where -bmi=20|$cohort.sample -summary_stats_only -exclude_samples_where bmi=20
missing-code-dash|dash_na.sample -summary_stats_only -missing_code -NA|$cohort.sample -summary_stats_only
EOF
run analysis-name-dash -data "$cohort.gen" "$cohort.sample" -summary_stats_only -analysis_name -odd -o analysis-name-dash.txt
expect_status analysis-name-dash 0
grep -q -- '^# Analysis: "-odd"' "$study/analysis-name-dash.txt" || fail "analysis-name-dash: the analysis is not named -odd"

# 5. Advice that writes a sample file gives it a name no file has (the
# study holds c1_12_recoded.sample and famx_unique.sample): its command,
# run, writes the file that the run then reads in place of the one refused.
awk 'NR == 2 { $6 = "B" } NR > 2 { $6 = $6 == 1 ? 2 : 1 } 1' "$data/a.sample" >"$study/c1_12.sample"
awk 'NR > 2 { $1 = "0" } 1' "$data/a.sample" >"$study/famx.sample"
while IFS='|' read -r name sample prefix; do
  run "$name" -data a.gen "$sample" $expected -o "$name.txt"
  expect_status "$name" 255
  command=$(advised "$name" "$prefix" "")
  (cd "$study" && bash -c "$command") || fail "$name: the command advised failed: $command"
  written=${command##*> }
  eval "written=$written"
  run "$name-followed" -data a.gen "$written" $expected -o "$name-followed.txt"
  expect_status "$name-followed" 0
  run "$name-meant" -data a.gen a.sample $expected -o "$name-meant.txt"
  expect_same_rows "$name" "$study/$name-followed.txt" "$study/$name-meant.txt"
done <<EOF2
recode|c1_12.sample|recode it to 0 and 1: 
unique-ids|famx.sample|joined to ID_2 it is unique: 
EOF2

# 6. The reversed -data pair of a name with a blank, followed as printed.
cp "$data/a.sample" "$study/my s.sample"
cp "$data/a.gen" "$study/mine.gen"
prefix="Write " end="" follow reversed -data "my s.sample" mine.gen $expected
run reversed-meant -data mine.gen "my s.sample" $expected -o reversed-meant.txt
expect_same_rows reversed "$followed" "$study/reversed-meant.txt"

# 7. Files of one study wherever they are and whatever they are named, with
# the run's other options: the advice, followed as printed, gives the rows
# of each file run alone with the same options (the meant runs, each a -data
# of a row, their rows one after another), but the index of each piece's
# rows, which counts from 1. A file of which the run's selections take no
# variant is not run, and the screen names it (SHOWN). With -odb the pieces
# are analyses of the database, as each file run alone into a database of
# its own is, and no two analyses share a name, so that a look-up by name
# reads one piece. Where no piece can carry the run's options, the advice
# gives no command and says why (MEANT is then "none: " and the reason).
# OUTPUT: empty for -o NAME.txt, DIR/ for -o DIR/NAME.txt, odb for -odb
# NAME.db, and odb<SEED for an -odb that holds a copy of the database SEED.
# db_rows FILE: the rows of each analysis of the database FILE, in turn,
# without the columns that name the analysis and number the variants.
db_rows() {
  local view
  for view in $(sqlite3 "$1" 'SELECT "table" FROM AnalysisView ORDER BY id'); do
    sqlite3 -header "$1" "SELECT * FROM $view" | cut -d '|' -f 1-5,10-
  done
}
# A database that holds the first table name of pieces named mine and the
# second analysis name of pieces named named.
run seed -data v.vcf v.sample $expected -table_name mine_1 -analysis_name named_2 -odb seeded.db
expect_status seed 0
# Nothing may be advised into the folder of the shared data, which the user
# may not write (as root these tests could, so its listing is compared).
(cd "$study" && find shared | LC_ALL=C sort) >"$work/shared-before"
chmod -R a-w "$study/shared"
while IFS='|' read -r name args meant output shown; do
  [ -n "$name" ] || continue
  eval "typed=($args)"
  database=
  outdir=
  case $output in
    odb) database=$name.db ;;
    odb\<*)
      database=$name.db
      cp "$study/${output#odb<}" "$study/$database"
      cp "$study/${output#odb<}" "$study/$name-meant.db"
      ;;
    */) outdir=$output ;;
  esac
  if [ "${meant%%:*}" = none ]; then
    run "$name" "${typed[@]}" -o "$name.txt"
    expect_status "$name" 255
    expect_screen "$name" "here no command does: ${meant#none: }."
    expect_no_screen "$name" "run tamsel once with"
    continue
  fi
  follow "$name" "${typed[@]}"
  [ -z "$shown" ] || expect_screen "$name" "$shown"
  without -data "${typed[@]}"
  others=("${kept[@]}")
  meant_file=$study/$name-meant.txt
  [ -z "$database" ] || meant_file=$study/$name-meant.db
  k=0
  while IFS= read -r data_args; do
    eval "data_args=($data_args)"
    k=$((k + 1))
    if [ -n "$database" ]; then
      without -table_name "${others[@]}"
      without -analysis_name "${kept[@]}"
      run "$name-meant$k" "${data_args[@]}" "${kept[@]}" -odb "$meant_file"
    else
      run "$name-meant$k" "${data_args[@]}" "${others[@]}" -o "$name-meant$k.txt"
      if [ "$k" = 1 ]; then
        cp "$study/$name-meant$k.txt" "$meant_file"
      else
        rows "$study/$name-meant$k.txt" | tail -n +2 >>"$meant_file"
      fi
    fi
    expect_status "$name-meant$k" 0
  done < <(printf '%s\n' "$meant" | sed 's/;/\n/g')
  if [ -n "$database" ]; then
    diff <(db_rows "$followed") <(db_rows "$meant_file") >"$work/$name.diff" ||
      fail "$name: the database's analyses differ from those of each file alone"
    shared_names=$(sqlite3 "$followed" 'SELECT name FROM AnalysisView GROUP BY name HAVING count(*) > 1')
    [ -z "$shared_names" ] || fail "$name: analyses share the names $shared_names"
  else
    expect_same_rows_but "$name" "$followed" "$meant_file" "^index\$|$times"
  fi
done <<EOF
two-folders-gen|-data chr1/study.gen a.sample chr2/study.gen a.sample -summary_stats_only|-data chr1/study.gen a.sample;-data chr2/study.gen a.sample
two-folders-vcf|-data chr1/study.vcf v.sample chrX/study.vcf v.sample $expected|-data chr1/study.vcf v.sample;-data chrX/study.vcf v.sample
blanks-in-names|-data 'my v.part1.vcf' 'my v.sample' 'my v.part2.vcf' 'my v.sample' $expected|-data 'my v.part1.vcf' 'my v.sample';-data 'my v.part2.vcf' 'my v.sample'
pieces-in-a-range|-data chr1/study.vcf v.sample chrX/study.vcf v.sample $expected -range 1:1-3000|-data chr1/study.vcf v.sample||chrX/study.vcf is left out: -range takes none of its variants.
pieces-to-a-database|-data chr1/study.vcf v.sample chrX/study.vcf v.sample $expected|-data chr1/study.vcf v.sample;-data chrX/study.vcf v.sample|odb
pieces-to-named-tables|-data chr1/study.vcf v.sample chrX/study.vcf v.sample $expected -table_name mine|-data chr1/study.vcf v.sample -table_name mine_1;-data chrX/study.vcf v.sample -table_name mine_2|odb
gen-without-last-line-end|-data open.chunk1.gen a.sample open.chunk2.gen a.sample -summary_stats_only|-data chr1/study.gen a.sample;-data chr2/study.gen a.sample
gen-gz-without-last-line-end|-data open.chunk1.gen.gz a.sample open.chunk2.gen.gz a.sample -summary_stats_only|-data chr1/study.gen a.sample;-data chr2/study.gen a.sample
join-of-folders-named-with-equals|-data chr=1/study.gen a.sample chr=2/study.gen a.sample -summary_stats_only|-data chr1/study.gen a.sample;-data chr2/study.gen a.sample|results/
join-of-shared-data|-data shared/one.gen shared/a.sample shared/two.gen shared/a.sample -summary_stats_only|-data chr1/study.gen a.sample;-data chr2/study.gen a.sample|results/
join-of-an-assignment-and-a-name|-data pop=EUR/s.gen a.sample b/s.gen a.sample -summary_stats_only|-data chr1/study.gen a.sample;-data chr2/study.gen a.sample
join-of-dashes-and-blanks|-data '-part a.gen' a.sample '-part b.gen' a.sample -summary_stats_only|-data chr1/study.gen a.sample;-data chr2/study.gen a.sample
pieces-of-shared-data|-data shared/chr1/study.vcf shared/v.sample shared/chrX/study.vcf shared/v.sample $expected|-data chr1/study.vcf v.sample;-data chrX/study.vcf v.sample|results/
snpid-of-one-file|-data chr1/study.vcf v.sample chrX/study.vcf v.sample $expected -snpid rs2000 rs4000|-data chr1/study.vcf v.sample||chrX/study.vcf is left out: -snpid takes none of its variants.
exclusion-of-a-whole-file|-data chr1/study.vcf v.sample chrX/study.vcf v.sample $expected -exclude_snps chrX.txt|-data chr1/study.vcf v.sample||chrX/study.vcf is left out: -exclude_snps takes none of its variants.
condition-on-one-file|-data chr1/study.vcf v.sample chrX/study.vcf v.sample $expected -condition_on rs2000|none: -condition_on rs2000 names a variant of chr1/study.vcf, which the piece of chrX/study.vcf would not find
condition-on-the-one-piece|-data chr1/study.vcf v.sample chrX/study.vcf v.sample $expected -condition_on rs2000 -range 1:3000-|-data chr1/study.vcf v.sample||chrX/study.vcf is left out: -range takes none of its variants.
second-cohort|-data chr1/study.vcf v.sample chrX/study.vcf v.sample v.vcf 'my v.sample' $expected|none: -data names beside them the cohort of v.vcf, which every piece would read whole
names-taken-in-the-database|-data chr1/study.vcf v.sample chrX/study.vcf v.sample $expected -table_name mine -analysis_name named|-data chr1/study.vcf v.sample;-data chrX/study.vcf v.sample|odb<seeded.db
EOF
outdir=
database=
(cd "$study" && find shared | LC_ALL=C sort) | diff "$work/shared-before" - >/dev/null ||
  fail "a file was written into the folder of the user's data"
chmod -R u+w "$study/shared"

# The user's files, as they were.
(cd "$study" && sha256sum --quiet -c "$work/before.sha256") || fail "a file of the user's changed"

finish
