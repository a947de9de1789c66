#!/usr/bin/env bash
# The README's examples run as written: each one is read from README.md
# itself and run in a scratch folder with tamsel on the PATH, on small data
# made here. The sample-file recipe turns PLINK files into a sample file
# that matches genotype files naming their samples FID_IID or IID, and the
# sample-list recipes PLINK's lists into lists of its ID_1s; the GEN
# and dosage recipes turn PLINK 2's exports into files read with their
# chromosomes and alleles; the job-array script runs task by task without a
# scheduler; the Bayesian, -mpheno, newml and results-database examples run
# on a study whose sample file has the README's columns, the pieces run at
# once into one database with a stand-in for GNU parallel; the conditioning
# and variant-list examples run on that study, PLINK 2's BGEN export where
# PLINK 2 is installed, and what the README says of a variant of one
# carrier is checked on data made here. The join of pieces is left to
# run_split.sh. Imputed VCF files as an imputation server writes them go
# through the sample-file, wildcard, job-array and BGEN recipes of their own.
source "$(dirname "$0")/run_common.bash"

readme=$(cd "$(dirname "$0")/../.." && pwd)/README.md
mkdir "$work/bin"
ln -s "$tamsel" "$work/bin/tamsel"
export PATH="$work/bin:$PATH"

# readme_block VARIABLE PATTERN: sets VARIABLE to the README's indented code
# block that has a line matching PATTERN (an awk regular expression),
# without its indent.
readme_block() {
  local found
  found=$(awk -v pattern="$2" '
    /^    / && (in_block || previous == "") {
      in_block = 1; block = block substr($0, 5) "\n"; if ($0 ~ pattern) found = 1; previous = $0; next
    }
    { if (found) exit; in_block = 0; block = ""; previous = $0 }
    END { if (found) printf "%s", block }' "$readme")
  if [ -z "$found" ]; then
    fail "README: no example matches $2"
  fi
  printf -v "$1" '%s' "$found"
}

# run_block NAME FOLDER SCRIPT [VARIABLE=VALUE...]: runs SCRIPT with bash in
# FOLDER; the screen goes to $work/NAME.screen, the status to $status.
run_block() {
  local name=$1 folder=$2 script=$3
  shift 3
  set +e
  (cd "$folder" && env "$@" bash -e -c "$script") >"$work/$name.screen" 2>&1
  status=$?
  set -e
}

# expect_completed NAME FILE COLUMN...: FILE is a completed results file
# with these columns.
expect_completed() {
  local name=$1 file=$2
  shift 2
  if ! grep -q '^# Completed successfully' "$file" 2>/dev/null; then
    fail "$name: $file is not a completed results file"
    return
  fi
  local header column
  header=" $(rows "$file" | head -n 1) "
  for column in "$@"; do
    [[ "$header" == *" $column "* ]] || fail "$name: $file lacks the column $column"
  done
}

# expect_row NAME FILE TEXT: a row of FILE begins with the fields of TEXT.
expect_row() {
  if ! rows "$2" 2>/dev/null | awk -v text="$3 " 'index($0 " ", text) == 1 { found = 1 } END { exit !found }'; then
    fail "$1: no row of $2 begins with: $3"
    rows "$2" 2>/dev/null | sed 's/^/    | /' | head -n 5
  fi
}

# --- PLINK files: the sample-file, GEN and dosage recipes --------------------
# Four samples, two of family fA; b1 lacks status (0), c1 bmi and status.
plink=$work/plink
mkdir "$plink"
printf 'fA\ta1\t0\t0\t1\t-9\nfA\ta2\t0\t0\t2\t-9\nfB\tb1\t0\t0\t0\t-9\nfC\tc1\t0\t0\t2\t-9\n' >"$plink/study.fam"
printf 'FID IID bmi status\nfA a1 25.1 2\nfA a2 -9 1\nfB b1 30 0\n' >"$plink/pheno.txt"
printf '#FID\tIID\tage\tpc1\nfA\ta2\t40\t0.1\nfA\ta1\t-9\t0.2\nfC\tc1\t61\t-0.3\n' >"$plink/covar.txt"
readme_block recipe "study.fam > study.sample"
run_block recipe "$plink" "$recipe"
expect_status recipe 0
cat >"$work/recipe.expected" <<'EOF'
ID_1 ID_2 missing sex age pc1 bmi status
0 0 0 D C C P B
fA_a1 a1 0 male NA 0.2 25.1 1
fA_a2 a2 0 female 40 0.1 NA 0
fB_b1 b1 0 NA NA NA 30 NA
fC_c1 c1 0 female 61 -0.3 NA NA
EOF
if ! diff "$work/recipe.expected" "$plink/study.sample" >"$work/recipe.diff"; then
  fail "recipe: study.sample differs from the expected one"
  sed 's/^/    | /' "$work/recipe.diff"
fi
# Without a covariate file, /dev/null in its place.
without_covariates=${recipe//covar.txt//dev/null}
run_block recipe-without-covariates "$plink" "${without_covariates//> study.sample/> plain.sample}"
expect_status recipe-without-covariates 0
if [ "$(head -n 2 "$plink/plain.sample" 2>&1)" != $'ID_1 ID_2 missing sex bmi status\n0 0 0 D P B' ]; then
  fail "recipe-without-covariates: the column names and types are not those of the phenotypes alone"
fi
# The types given to the covariates, one per column; a list of another
# length stops the recipe.
typed_recipe=${recipe//covariate_types=\'\'/covariate_types=\'D C\'}
run_block recipe-typed "$plink" "${typed_recipe//> study.sample/> typed.sample}"
expect_status recipe-typed 0
[ "$(sed -n 2p "$plink/typed.sample")" = "0 0 0 D D C P B" ] || fail "recipe-typed: the covariates are not typed D C"
miscounted_recipe=${recipe//covariate_types=\'\'/covariate_types=\'D\'}
run_block recipe-miscounted "$plink" "${miscounted_recipe//> study.sample/> miscounted.sample}"
[ "$status" != 0 ] || fail "recipe-miscounted: a list of one type for two covariates was taken"
expect_screen recipe-miscounted "covar.txt: 2 columns after FID and IID, types for 1"

# The sample file matches the .fam file (IID is ID_2) and VCF files that
# name the samples FID_IID (ID_1) or IID (ID_2). Two variants: the calls of
# the four samples are BB, AB, missing, AA on v1 and AA on v2.
printf '\x6c\x1b\x01\x1b\x00' >"$plink/study.bed"
printf '1\tv1\t0\t1000\tA\tG\n1\tv2\t0\t2000\tC\tT\n' >"$plink/study.bim"
for names in fid_iid iid; do
  {
    printf '##fileformat=VCFv4.2\n##FORMAT=<ID=GT,Number=1,Type=String,Description="Genotype">\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT'
    if [ $names = iid ]; then printf '\t%s' a1 a2 b1 c1; else printf '\t%s' fA_a1 fA_a2 fB_b1 fC_c1; fi
    printf '\n1\t1000\tv1\tA\tG\t.\t.\t.\tGT\t1/1\t0/1\t./.\t0/0\n1\t2000\tv2\tC\tT\t.\t.\t.\tGT\t0/0\t0/0\t0/0\t0/0\n'
  } >"$plink/$names.vcf"
done
for file in study.bed fid_iid.vcf iid.vcf; do
  run "match-$file" -data "$plink/$file" "$plink/study.sample" -summary_stats_only -o "$work/match-$file.txt"
  expect_status "match-$file" 0
  expect_row "match-$file" "$work/match-$file.txt" "v1 v1 01 1000 A G 1 1 1 1 1 1 1 1 1 1 1 4"
done

# The sample-list recipes: a PLINK --remove file (FID IID) and a list of
# IIDs become the same list of ID_1s, which excludes those two samples.
printf 'fA a2\nfC c1\n' >"$plink/remove.txt"
printf 'a2\nc1\n' >"$plink/iids.txt"
for list in remove.txt iids.txt; do
  readme_block list_recipe "awk.* $list"
  run_block "list-$list" "$plink" "$list_recipe"
  expect_status "list-$list" 0
  if [ "$(cat "$plink/remove.ids" 2>&1)" != $'fA_a2\nfC_c1' ]; then
    fail "list-$list: remove.ids does not hold fA_a2 and fC_c1"
  fi
  run "list-$list-run" -data "$plink/study.bed" "$plink/study.sample" -exclude_samples "$plink/remove.ids" \
    -summary_stats_only -o "$work/list-$list.txt"
  expect_status "list-$list-run" 0
  expect_screen "list-$list-run" " -exclude_samples : 2 identifiers listed, 2 match an ID_1 of cohort 1"
  expect_screen "list-$list-run" "...after exclusions : 2 "
  expect_no_screen "list-$list-run" "WARNING"
  rm -f "$plink/remove.ids"
done

# PLINK 2's GEN export: the chromosome in place of the SNPID.
printf '1 v1 1000 A G 0 0 1 0 1 0 0 0 0 1 0 0\n2 v2 2000 C T 1 0 0 1 0 0 1 0 0 1 0 0\n' >"$plink/plink.gen"
readme_block gen_recipe "plink.gen > study.gen"
run_block gen "$plink" "$gen_recipe"
expect_status gen 0
run gen-read -data "$plink/study.gen" "$plink/study.sample" -summary_stats_only -o "$work/gen.txt"
expect_status gen-read 0
expect_row gen-read "$work/gen.txt" "v1 v1 01 1000 A G 1 1 1 1 1 1 1 1 1 1 1 4"
expect_row gen-read "$work/gen.txt" "v2 v2 02 2000 C T 2 1 1 4 0 0 0 4 0 0 0 4"

# PLINK 2's A-transpose export (tab-separated, counts of COUNTED, here G):
# the dosage file's alleleB is the counted allele.
printf 'CHR\tSNP\t(C)M\tPOS\tCOUNTED\tALT\tfA_a1\tfA_a2\tfB_b1\tfC_c1\n1\tv1\t0\t1000\tG\tA\t2\t1\tNA\t0\n' >"$plink/calls.traw"
readme_block dosage_recipe "A-transpose"
run_block dosage "$plink" "$(grep -v '^plink2 ' <<<"$dosage_recipe")"
expect_status dosage 0
run dosage-read -data "$plink/study.dosage" "$plink/study.sample" -summary_stats_only -o "$work/dosage.txt"
expect_status dosage-read 0
expect_row dosage-read "$work/dosage.txt" "v1 v1 01 1000 A G 1 1 1 1 1 1 1 1 1 1 1 4"

# PLINK 2's dosages as BGEN, where PLINK 2 is installed: the README's export
# of a PLINK 2 file set (here made from the .bed set) is read with the
# recipe's sample file, its alleles as in a VCF file (REF, here A2, first).
if command -v plink2 >/dev/null; then
  run_block pgen "$plink" "plink2 --bfile study --make-pgen --out study"
  expect_status pgen 0
  readme_block bgen_export "export bgen-1.2 ref-first"
  run_block bgen-export "$plink" "$bgen_export"
  expect_status bgen-export 0
  run bgen-read -data "$plink/study_dosages.bgen" "$plink/study.sample" -summary_stats_only -o "$work/bgen.txt"
  expect_status bgen-read 0
  expect_row bgen-read "$work/bgen.txt" "NA v1 01 1000 G A 1 1 1 1 1 1 1 1 1 1 1 4"
  expect_row bgen-read "$work/bgen.txt" "NA v2 01 2000 T C 2 1 1 0 0 4 0"
  # A VCF file whose names are FID_IID, through PLINK 2 as the README's
  # imputed route takes it: with --id-delim _ the FIDs and IIDs match the
  # phenotype file keyed by them, and the BGEN file still names the samples
  # FID_IID, as the recipe's sample file does; without it the names are
  # IIDs, which the README's rekeyed phenotype file matches.
  readme_block rekey "pheno_iid.txt"
  run_block rekey "$plink" "$rekey"
  expect_status rekey 0
  run_block id-delim "$plink" "plink2 --vcf fid_iid.vcf --id-delim _ --make-pgen erase-phase --out ids
    plink2 --pfile ids --pheno pheno.txt --make-just-psam --out ids_pheno
    plink2 --pfile ids --export bgen-1.2 ref-first --out ids_dosages
    plink2 --vcf fid_iid.vcf --make-pgen erase-phase --out names
    plink2 --pfile names --pheno pheno_iid.txt --make-just-psam --out names_pheno
    ! plink2 --pfile names --pheno pheno.txt --make-just-psam --out names_unkeyed"
  expect_status id-delim 0
  [ "$(cut -f 1-2,4 "$plink/ids_pheno.psam" | sed -n 2p)" = $'fA\ta1\t25.1' ] ||
    fail "id-delim: the phenotype of fA a1 is not found by its FID and IID"
  [ "$(cut -f 1,3 "$plink/names_pheno.psam" | sed -n 2p)" = $'fA_a1\t25.1' ] ||
    fail "id-delim: the phenotype of fA a1 is not found by the rekeyed file"
  run ids-read -data "$plink/ids_dosages.bgen" "$plink/study.sample" -summary_stats_only -o "$work/ids.txt"
  expect_status ids-read 0
else
  echo "plink2 is not installed: the README's BGEN export was not run"
fi

# --- A study with the README's sample-file columns ---------------------------
study=$work/study
mkdir "$study"
readme_block sample_file "^    ID_1 ID_2 missing"
head -n 2 <<<"$sample_file" >"$work/columns.txt"
"$python" - "$work/columns.txt" "$study" <<'EOF'
import random, sys
random.seed(36)
names, types = [line.split() for line in open(sys.argv[1])]
folder, n = sys.argv[2], 240
def value(name, kind, i):
    if kind == "0":
        return "0" if name.lower() == "missing" else "s%d" % i
    if random.random() < 0.04:
        return "NA"
    return {"D": lambda: random.choice(["female", "male"]), "C": lambda: "%.1f" % random.uniform(20, 70),
            "P": lambda: "%.3f" % random.gauss(0, 1), "B": lambda: random.choice("01")}[kind]()
with open(folder + "/study.sample", "w") as out:
    out.write(" ".join(names) + "\n" + " ".join(types) + "\n")
    for i in range(1, n + 1):
        out.write(" ".join(value(name, kind, i) for name, kind in zip(names, types)) + "\n")
def genotypes():
    fields = []
    for _ in range(n):
        g = sum(random.random() < 0.3 for _ in range(2))
        p = [0.0, 0.0, 0.0]
        if random.random() < 0.02:
            pass
        elif random.random() < 0.7:
            p[g] = 1.0
        else:
            p = [0.05, 0.05, 0.05]
            p[g] = 0.9
        fields += ["%g" % x for x in p]
    return " ".join(fields)
# study.gen with its chromosome column, the files of one chromosome without.
lines = ["SNP%d rs%d %d A G %s\n" % (k, k, 1000 * k, genotypes()) for k in range(1, 7)]
open(folder + "/study.gen", "w").writelines("01 " + line for line in lines)
for name in ("study_chr01.gen", "study_chr02.gen"):
    open(folder + "/" + name, "w").writelines(lines)
EOF

# The job-array script, one task at a time.
readme_block array_script "SBATCH --array"
for task in 1 2; do
  run_block "array-$task" "$study" "$array_script" SLURM_ARRAY_TASK_ID=$task
  expect_status "array-$task" 0
  expect_completed "array-$task" "$study/pieces/chr0$task.txt" frequentist_add_pvalue
  expect_row "array-$task" "$study/pieces/chr0$task.txt" "SNP1 rs1 0$task 1000 A G"
done

# The examples whose command names its results file with -o, and columns
# that file must have.
examples=(
  "bayesian|-mean_bf 1 1|frequentist_add_pvalue bayesian_add_log10_bf bayesian_gen_log10_bf bayesian_mean_bf"
  "mpheno|-mpheno ldl hdl|bayesian_add_log10_bf bayesian_gen_log10_bf"
  "newml|-method newml|frequentist_add_lrt_pvalue"
  "conditioned|-condition_on rs1 dom|frequentist_add_pvalue"
)
for example in "${examples[@]}"; do
  IFS='|' read -r name pattern columns <<<"$example"
  readme_block block "$pattern"
  run_block "$name" "$study" "$block"
  expect_status "$name" 0
  for output in $(grep -o -e ' -o [^ ]*' <<<"$block" | cut -c5-); do
    expect_completed "$name" "$study/$output" $columns
  done
done
# The conditioning example's covariates, one per word after each variant.
for column in "rsid~rs1:dominant_dosage" "rsid~rs2:additive_dosage" "rsid~rs2:heterozygote_dosage"; do
  expect_screen conditioned "  $column : type = C (Continuous covariate)"
done
expect_no_screen conditioned "rsid~rs1:additive_dosage"
# The -exclude_snps example leaves out the two variants it lists.
readme_block exclusion_list "exclude_snps exclude.txt"
run_block exclude-snps "$study" "$exclusion_list"
expect_status exclude-snps 0
if [ "$(rows "$study/kept.txt" 2>&1 | awk 'NR > 1 { printf "%s ", $2 }')" != "rs1 rs3 rs4 rs6 " ]; then
  fail "exclude-snps: kept.txt should hold rs1, rs3, rs4 and rs6"
fi
# Every variant of the -mpheno example gets a Bayes factor: enough samples
# have both phenotypes and the covariates.
if rows "$study/lipids.txt" 2>/dev/null | grep -q 'model_not_fit'; then
  fail "mpheno: a variant got no Bayes factor"
fi

# The results database: two analyses (the analysis options in place of the
# "..."), listed, completed, and the first one's rows in its view.
if command -v sqlite3 >/dev/null; then
  readme_block database "-odb results.db"
  run_block database "$study" \
    "${database//.../-data study.gen study.sample -frequentist 1 -method expected -pheno status -cov_all}"
  expect_status database 0
  expect_screen database "|first|Analysis4View|"
  expect_screen database "|second|"
  if [ "$(grep -c '|successfully completed$' "$work/database.screen")" != 2 ]; then
    fail "database: both analyses should be listed as successfully completed"
  fi
  readme_block lookup "FROM [$]view"
  run_block lookup "$study" "$lookup"
  expect_status lookup 0
  expect_screen lookup "chromosome|position|rsid|alleleA|alleleB|analysis|"
  expect_screen lookup $'\n01|1000|rs1|A|G|first|'

  # The removal of an analysis with its rows, as the README writes it: of
  # "first" (its default table) and, with the name changed, of "bad" (a
  # table named by -table_name, which a new run cannot take before).
  # Afterwards nothing refers to either, "second" keeps its rows, the file
  # is sound, and new runs take both names and the table name again.
  in_study() {  # NAME STATUS OPTIONS...: a run of the README's analysis in the study folder
    local name=$1 expected=$2
    shift 2
    run_block "$name" "$study" "tamsel -data study.gen study.sample -frequentist 1 -method expected -pheno status \
      -cov_all -odb results.db $*"
    expect_status "$name" "$expected"
  }
  query() {
    sqlite3 "$study/results.db" "$1"
  }
  in_study bad 0 -analysis_name bad -table_name mine
  in_study bad-again 255 -analysis_name other -table_name mine
  expect_screen bad-again 'The results table "mine" cannot be made'
  second_rows=$(query "SELECT count(*) FROM Analysis$(query "SELECT id FROM AnalysisView WHERE name = 'second'")View")
  readme_block removal "DELETE FROM Entity WHERE"
  run_block removal "$study" "$removal"
  expect_status removal 0
  run_block removal-bad "$study" "${removal//\'first\'/\'bad\'}"
  expect_status removal-bad 0
  [ "$(query "SELECT name FROM AnalysisView")" = second ] || fail "removal: AnalysisView lists $(query "SELECT name FROM AnalysisView")"
  left=$(query "SELECT name FROM sqlite_master WHERE lower( name ) IN ( 'analysis4', 'analysis4view', 'analysis4_index',
    'mine', 'mineview', 'mine_index' )")
  [ -z "$left" ] || fail "removal: left behind: $left"
  orphans=$(query "SELECT count(*) FROM AnalysisStatus WHERE analysis_id NOT IN ( SELECT id FROM Entity );
    SELECT count(*) FROM EntityData WHERE entity_id NOT IN ( SELECT id FROM Entity );
    SELECT count(*) FROM EntityRelationship WHERE entity1_id NOT IN ( SELECT id FROM Entity )
      OR entity2_id NOT IN ( SELECT id FROM Entity )")
  [ "$orphans" = $'0\n0\n0' ] || fail "removal: entries of a removed analysis are left: $orphans"
  [ "$(query "PRAGMA integrity_check")" = ok ] || fail "removal: the file is damaged"
  [ -z "$(query "PRAGMA foreign_key_check")" ] || fail "removal: $(query "PRAGMA foreign_key_check")"
  [ "$(query "SELECT count(*) FROM Analysis$(query "SELECT id FROM AnalysisView WHERE name = 'second'")View")" = "$second_rows" ] ||
    fail "removal: second lost rows"
  in_study bad-anew 0 -analysis_name bad -table_name mine
  in_study first-anew 0 -analysis_name first
  [ "$(query "SELECT count(*) FROM mineView")" = "$second_rows" ] || fail "bad-anew: mineView lacks rows"

  # Pieces run at once into one database, as the README writes it: GNU
  # parallel is stood in for by a script that starts every run at once and
  # exits with the number that failed; the study's genotype file (its
  # variants spread over the README's three ranges, two in each) stands in
  # for study.bgen. The three runs start in the same second or nearly so.
  cat >"$work/bin/parallel" <<'SCRIPT'
#!/usr/bin/env bash
# parallel -j N COMMAND... ::: ARGUMENT...: COMMAND once per ARGUMENT, all at
# once, with {} replaced by the argument and {#} by its number.
shift 2
command=()
while [ "$1" != ":::" ]; do command+=("$1"); shift; done
shift
pids=()
number=0
for argument in "$@"; do
  number=$((number + 1))
  words=()
  for word in "${command[@]}"; do
    word=${word//\{\}/$argument}
    words+=("${word//\{#\}/$number}")
  done
  "${words[@]}" &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=$((failed + 1)); done
exit $failed
SCRIPT
  chmod +x "$work/bin/parallel"
  awk '{ $1 = NR <= 4 ? "01" : "02"; if (NR == 3 || NR == 4) $4 = 60000000 + NR; print }' "$study/study.gen" \
    >"$study/pieces.gen"
  readme_block pieces_database "-odb results.db -log logs"
  mkdir "$study/parallel"
  pieces_database=${pieces_database//study.bgen/../pieces.gen}
  run_block parallel-database "$study/parallel" "${pieces_database//study.sample/../study.sample}"
  expect_status parallel-database 0
  ids=$(sqlite3 "$study/parallel/results.db" "SELECT id FROM AnalysisView ORDER BY id")
  if [ "$(wc -w <<<"$ids")" != 3 ]; then
    fail "parallel-database: expected three analyses, found: $ids"
  fi
  for id in $ids; do
    result=$(sqlite3 "$study/parallel/results.db" "SELECT S.status, count( DISTINCT T.variant_id ), min( V.chromosome ),
      ( SELECT value FROM EntityDataView WHERE entity_id == $id AND variable == '-range' ) FROM Analysis$id T
      INNER JOIN Variant V ON V.id == T.variant_id INNER JOIN AnalysisStatus S ON S.analysis_id == $id")
    case "$result" in
      "successfully completed|2|01|1:-50000000 (user-supplied)" | "successfully completed|2|01|1:50000001- (user-supplied)" | \
        "successfully completed|2|02|2:- (user-supplied)") ;;
      *) fail "parallel-database: analysis $id holds $result" ;;
    esac
  done
  names=$(sqlite3 "$study/parallel/results.db" "SELECT count( DISTINCT name ) FROM AnalysisView")
  [ "$names" = 3 ] || fail "parallel-database: the analyses' names are not all different"
else
  echo "sqlite3 is not installed: the results-database examples were not run"
fi

# --- What the README says of a variant of one carrier -------------------------
# 400 samples; v1 has one heterozygous carrier, v2 one homozygous carrier,
# v3 carriers enough. One heterozygous carrier is refused by every classical
# method, frequentist and Bayesian, for a binary and a continuous phenotype;
# one homozygous carrier is separated under add for a binary phenotype and
# fitted for a continuous one; -singular_value_limit 0.5 fits the first for
# a continuous phenotype; method newml judges both separated.
carrier=$work/carrier
mkdir "$carrier"
"$python" - "$carrier" <<'EOF'
import random, sys
random.seed(52)
n, folder = 400, sys.argv[1]
with open(folder + "/one.sample", "w") as out:
    out.write("ID_1 ID_2 missing status bmi\n0 0 0 B P\n")
    for i in range(n):
        out.write("s%d s%d 0 %d %.2f\n" % (i, i, random.random() < 0.4, random.gauss(25, 3)))
def line(k, genotype):
    fields = []
    for i in range(n):
        g = genotype(i)
        fields += ["1" if g == j else "0" for j in range(3)]
    return "01 v%d rs%d %d A G %s\n" % (k, k, 1000 * k, " ".join(fields))
with open(folder + "/one.gen", "w") as out:
    out.write(line(1, lambda i: 1 if i == 5 else 0))
    out.write(line(2, lambda i: 2 if i == 5 else 0))
    out.write(line(3, lambda i: 1 if i % 7 == 0 else 0))
EOF
singular=model_not_fit:design_matrix_singular_value_below_limit
qt_priors=(-prior_qt_mean_b 0 -prior_qt_V_b 0.04 -prior_qt_a 2 -prior_qt_b 1)
for method in threshold expected score ml em; do
  for phenotype in status bmi; do
    [ "$method/$phenotype" != ml/bmi ] || continue
    name=one-carrier-$method-$phenotype
    run "$name" -data "$carrier/one.gen" "$carrier/one.sample" -frequentist 1 -method "$method" -pheno "$phenotype" \
      -o "$work/$name.txt"
    expect_status "$name" 0
    if [ "$phenotype" = status ]; then
      hom=$([ "$method" = score ] && echo "v('rs2', 'comment') == 'NA'" || echo "v('rs2', 'comment') == 'frequentist_add:model_not_fit:separation'")
    else
      hom="finite('rs2', 'frequentist_add_pvalue')"
    fi
    check_results "$name" "v('rs1', 'comment') == 'frequentist_add:$singular'" "$hom" \
      "finite('rs3', 'frequentist_add_pvalue')"
  done
done
for method in threshold expected score ml; do
  name=one-carrier-bayesian-$method
  run "$name" -data "$carrier/one.gen" "$carrier/one.sample" -bayesian 1 -method "$method" -pheno status \
    -o "$work/$name.txt"
  expect_status "$name" 0
  check_results "$name" "v('rs1', 'comment') == 'bayesian_add:$singular'"
done
run one-carrier-bayesian-bmi -data "$carrier/one.gen" "$carrier/one.sample" -bayesian 1 -method expected -pheno bmi \
  "${qt_priors[@]}" -o "$work/one-carrier-bayesian-bmi.txt"
expect_status one-carrier-bayesian-bmi 0
check_results one-carrier-bayesian-bmi "v('rs1', 'comment') == 'bayesian_add:$singular'"
run one-carrier-lower-limit -data "$carrier/one.gen" "$carrier/one.sample" -frequentist 1 -method expected -pheno bmi \
  -singular_value_limit 0.5 -o "$work/one-carrier-lower-limit.txt"
expect_status one-carrier-lower-limit 0
check_results one-carrier-lower-limit "finite('rs1', 'frequentist_add_pvalue')"
run one-carrier-newml -data "$carrier/one.gen" "$carrier/one.sample" -frequentist 1 -method newml -pheno status \
  -o "$work/one-carrier-newml.txt"
expect_status one-carrier-newml 0
check_results one-carrier-newml "v('rs1', 'comment') == 'frequentist_add:model_fit_error:separation'" \
  "v('rs2', 'comment') == 'frequentist_add:model_fit_error:separation'"

# Imputed VCF files as an imputation server writes them (VCF 4.1 per
# chromosome, chr-prefixed contigs, phased GT with DS and GP, males haploid
# on X), made from the VCF fixture: the sample-file recipe from the VCF's
# sample list, a PLINK phenotype file and a covariate file; the run of the
# wildcard over the VCF files; the job array of chromosomes 1 and X; and,
# where PLINK 2 is installed, the BGEN recipe, whose expected-dosage
# effects must be those of the VCF's GP (DS is their expected count).
imputed=$work/imputed
mkdir "$imputed"
awk 'BEGIN { OFS = "\t" }
  /^##fileformat/ { print "##fileformat=VCFv4.1"; next }
  /^##contig=<ID=/ { sub("ID=", "ID=chr") }
  /^##FORMAT=<ID=GP/ { print "##FORMAT=<ID=DS,Number=1,Type=Float,Description=\"Dosage\">" }
  /^#/ { print; next }
  { $1 = "chr" $1; $9 = "GT:DS:GP"
    for (i = 10; i <= NF; ++i) {
      split($i, f, ":"); gt = f[1]; gsub("/", "|", gt); n = split(f[2], p, ",")
      ds = n == 3 ? p[2] + 2 * p[3] : p[2]
      # An entry of no genotype (GP all 0) has no call or dosage either.
      if (p[1] + p[2] + p[3] == 0) gt = n == 3 ? ".|." : "."
      $i = gt ~ /\./ ? gt ":.:." : gt ":" ds ":" f[2]
    }
    print }' "$data_root/vcf/gp.vcf" >"$work/imputed.vcf"
for chr in 1 X; do
  { grep '^#' "$work/imputed.vcf"; grep "^chr$chr	" "$work/imputed.vcf"; } | gzip >"$imputed/study.chr$chr.dose.vcf.gz"
done
printf 'FID IID bmi status\nf1 s1 21 1\nf2 s2 -9 2\nf3 s3 25.5 2\nf4 s4 30 1\nf5 s5 22 2\nf6 s6 27 1\nf7 s7 24 0\n' \
  >"$imputed/pheno.txt"
printf 'FID IID sex age site\nf1 s1 2 30 north\nf2 s2 1 41 south\nf3 s3 2 52 north\nf4 s4 1 63 south\nf5 s5 2 34 north\nf6 s6 2 45 south\nf7 s7 1 56 north\nf8 s8 2 -9 south\n' \
  >"$imputed/covar.txt"
# The sample list as the README's command without bcftools writes it.
gzip -dc "$imputed/study.chr1.dose.vcf.gz" |
  awk '/^#CHROM/ { for (i = 10; i <= NF; ++i) print $i; exit }' >"$imputed/samples.txt"
readme_block sample_recipe 'samples.txt > study.sample'
run_block imputed-sample "$imputed" "$sample_recipe"
expect_status imputed-sample 0
printf '%s\n' 'ID_1 ID_2 missing sex age site bmi status' '0 0 0 D C D P B' \
  's1 s1 0 female 30 north 21 0' 's2 s2 0 male 41 south NA 1' 's3 s3 0 female 52 north 25.5 1' \
  's4 s4 0 male 63 south 30 0' 's5 s5 0 female 34 north 22 1' 's6 s6 0 female 45 south 27 0' \
  's7 s7 0 male 56 north 24 NA' 's8 s8 0 female NA south NA NA' >"$work/imputed-expected.sample"
diff "$work/imputed-expected.sample" "$imputed/study.sample" >/dev/null ||
  fail "imputed-sample: the sample file differs from the one the inputs give"
readme_block vcf_run "study.chr#.dose.vcf.gz' study.sample -genotype_field GP"
run_block imputed-vcf "$imputed" "${vcf_run//-cov_names sex age site/-lower_sample_limit 1}"
expect_status imputed-vcf 0
expect_completed imputed-vcf "$imputed/results.txt" frequentist_add_beta_1
chromosomes=$(rows "$imputed/results.txt" | awk 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i == "chromosome") c = i; next } { print $c }' | sort -u | tr '\n' ' ')
[ "$chromosomes" = "01 0X " ] || fail "imputed-vcf: rows on $chromosomes, not 01 and 0X"
readme_block array_vcf 'SBATCH --array=1-23'
for task in 1 23; do
  run_block "imputed-array-$task" "$imputed" "${array_vcf//-cov_names sex age site/-lower_sample_limit 1}" \
    SLURM_ARRAY_TASK_ID=$task
  expect_status "imputed-array-$task" 0
done
bash "$(dirname "$readme")/scripts/join-pieces.sh" "$imputed/pieces/chr1.txt" "$imputed/pieces/chrX.txt" \
  >"$work/imputed-joined.txt" || fail "imputed-array: the pieces of 1 and X do not join"
# The rows of the whole run, but the index, which counts each piece's own.
expect_same_rows_but imputed-array "$work/imputed-joined.txt" "$imputed/results.txt" '^index$'
if command -v plink2 >/dev/null; then
  readme_block bgen_recipe 'erase-phase'
  run_block imputed-bgen "$imputed" "$bgen_recipe"
  expect_status imputed-bgen 0
  run imputed-bgen-run -data "$imputed/study.chr#_dosages.bgen" "$imputed/study.sample" \
    -frequentist 1 -method expected -pheno status -lower_sample_limit 1 -o "$work/imputed-bgen-run.txt"
  expect_status imputed-bgen-run 0
  run imputed-gp-run -data "$imputed/study.chr1.dose.vcf.gz" "$imputed/study.sample" -genotype_field GP \
    -frequentist 1 -method expected -pheno status -lower_sample_limit 1 -o "$work/imputed-gp-run.txt"
  cp "$work/imputed-gp-run.txt" "$work/imputed-gp.txt"
  "$python" - "$work/imputed-bgen-run.txt" "$work/imputed-gp.txt" <<'PYTHON' || fail "imputed-bgen: effects differ from those of the VCF's GP"
import sys
def effects(path):
    lines = [l.split() for l in open(path) if not l.startswith("#")]
    c = lines[0].index("frequentist_add_beta_1")
    return {row[1]: row[c] for row in lines[1:]}
bgen, gp = effects(sys.argv[1]), effects(sys.argv[2])
assert bgen.keys() == gp.keys(), (bgen.keys(), gp.keys())
for rsid in gp:
    if gp[rsid] == "NA":
        assert bgen[rsid] == "NA", rsid
    else:
        assert abs(float(bgen[rsid]) - float(gp[rsid])) <= 1e-3 * abs(float(gp[rsid])), (rsid, bgen[rsid], gp[rsid])
PYTHON
else
  echo "plink2 is not installed: the README's BGEN recipe for imputed VCF files was not run"
fi

finish
