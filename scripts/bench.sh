#!/usr/bin/env bash
# Times whole runs of tamsel and, where PLINK 2 is installed (Debian package
# plink2), the same work done by PLINK 2 on one thread:
#
# - logistic and linear regression of a phenotype on the expected dosage,
#   adjusted for age and a three-level site, straight from a BGEN file
#   (layout 2, 8-bit, zlib) to a results file, at 5,000 and at 50,000
#   samples (2,000 variants each), against --glm;
# - the same two regressions at 50,000 samples of 1,000 variants, where
#   reading the sample file is a larger share of the run;
# - -method newml -frequentist 1 on the binary phenotype with the same
#   covariates, 5,000 samples, against the same --glm logistic run, and
#   again on data where every second variant leaves every sample uncertain
#   (three probabilities above 0);
# - genotype calls of the kind genotyping arrays give, made by PLINK 2's
#   --dummy with 3% of the calls missing at every variant, with 14
#   covariate columns (age, a three-level site, sex and ten principal
#   components): logistic and linear regression and logistic regression
#   without covariates on binary PED, 5,000 samples x 3,000 variants, and
#   logistic regression on BGEN (exported by PLINK 2, 8 bits), 2,000
#   samples x 40,000 variants, against --glm;
# - very rare variants, as most variants of an imputed panel are (allele
#   frequencies 3e-5 to 2e-4, 2% of the samples called with a certainty
#   of 0.9 to 1): logistic regression on the calls (-method threshold),
#   on the expected dosage and by -method newml, adjusted for six
#   covariates (age, a three-level site, male and three principal
#   components), 20,000 samples x 500 variants, against --glm; most of
#   these fits have no maximum (the few carriers all of one outcome) or
#   need many steps;
# - a study simulated as a PLINK user would have one: binary PED of 3,000
#   samples x 5,000 called variants on three chromosomes (and a middle-sized
#   one of 20,000 x 2,000), allele frequencies spread from 0.0005 to 0.5
#   (median about 0.26), 0 to 4% of the calls missing at each variant, 30
#   missing phenotypes, families of two, and the covariates age, a
#   three-level site and one principal component: logistic regression with
#   and without the covariates, on the calls (-method threshold) and on the
#   expected dosage, against --glm;
# - reading: a summaries-only run over the 5,000 x 2,000 data in each
#   format (BGEN, VCF with GP, VCF with GT, binary PED, dosage and GEN),
#   against PLINK 2 reading the same file with --freq.
#
# Each run is repeated (three times by default), tamsel and PLINK 2 in turn,
# and the best wall-clock times and their ratio (tamsel / PLINK 2) are
# printed, with the load average before and after. The BGEN files are made
# by the project's own generator with a fixed seed; PLINK 2 writes the other
# formats from the 5,000-sample BGEN file (the VCF files are compressed with
# bgzip, from the Debian package tabix), and makes the data with missing
# calls from fixed seeds; the simulated studies are drawn by awk with a
# generator of its own (fixed seed, the same draws in every awk) and written
# as binary PED by PLINK 2. Everything is made once and kept in the data
# folder for later runs.
#
# Both programs fit the same model to the same samples: PLINK 2 reads the
# BGEN files with ref-first, so that both count the second allele. Of a
# binary PED file tamsel counts the allele of the sixth column of the .bim
# file and PLINK 2 that of the fifth, so there their estimates have
# opposite signs and the same sizes. Under logistic regression tamsel gives
# the p-value of the likelihood-ratio test and PLINK 2 that of the Wald
# test; tamsel reports linear effects of the phenotype in standard
# deviations.
#
# Environment: BENCH_DIR (data and outputs, default build/bench),
# BENCH_RUNS (repetitions, default 3), TAMSEL (a built tamsel binary; when
# set nothing is built, and BENCH_GENERATOR names the generator).
# Not run by the tests: times depend on the machine and its load.
set -euo pipefail
cd "$(dirname "$0")/.."

variants=2000
runs=${BENCH_RUNS:-3}
dir=${BENCH_DIR:-build/bench}

if [ -z "${TAMSEL:-}" ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
  cmake --build build -j 3 --target tamsel make_association_data > /dev/null
  TAMSEL=./build/app/tamsel
  BENCH_GENERATOR=./build/genfile/make_association_data
fi
mkdir -p "$dir"

# make_bgen STEM SAMPLES VARIANTS [uncertain]: the BGEN and sample files
# of that many samples and variants.
make_bgen() {
  local stem=$1
  if [ ! -s "$stem.bgen" ] || [ ! -s "$stem.sample" ]; then
    echo "Making $stem.bgen and $stem.sample ..."
    "${BENCH_GENERATOR:?BENCH_GENERATOR must name the data generator when TAMSEL is set}" \
      "$2" "$3" "$stem" ${4:+"$4"}
  fi
}
small="$dir/data-5000x${variants}"
large="$dir/data-50000x${variants}"
wide="$dir/data-50000x1000"
uncertain="$dir/uncertain-5000x${variants}"
rare="$dir/rare-20000x500"
make_bgen "$small" 5000 "$variants"
make_bgen "$large" 50000 "$variants"
make_bgen "$wide" 50000 1000
make_bgen "$uncertain" 5000 "$variants" uncertain
make_bgen "$rare" 20000 500 rare

calls_bed="$dir/calls-5000x3000"
study="$dir/study-3000x5000"
middle_study="$dir/study-20000x2000"
calls_bgen="$dir/calls-2000x40000"
have_plink=0
if command -v plink2 > /dev/null; then
  have_plink=1
  if ! command -v bgzip > /dev/null; then
    echo "bgzip is not installed (apt-get install tabix): it compresses the VCF files." >&2
    exit 1
  fi
  plink_from_bgen() {
    plink2 --bgen "$small.bgen" ref-first --sample "$small.sample" --threads 1 "$@" > /dev/null
  }
  if [ ! -s "$small.gen" ]; then
    echo "Writing $small.gen with PLINK 2 ..."
    plink_from_bgen --export oxford --out "$dir/oxford"
    mv "$dir/oxford.gen" "$small.gen"
    rm "$dir/oxford.sample" "$dir/oxford.log"
  fi
  if [ ! -s "$small-gt.vcf.gz" ]; then
    echo "Writing $small-gt.vcf.gz with PLINK 2 ..."
    plink_from_bgen --export vcf-4.2 bgz id-paste=iid --out "$dir/gt"
    mv "$dir/gt.vcf.gz" "$small-gt.vcf.gz"
    rm "$dir/gt.log"
  fi
  if [ ! -s "$small-gp.vcf.gz" ]; then
    # PLINK 2 writes GP only in VCF 4.3, and only for samples that are not
    # certain calls: every sample (and every FORMAT) is given its GP here,
    # and the file is labelled 4.2, which it is in all else.
    echo "Writing $small-gp.vcf.gz with PLINK 2 ..."
    plink_from_bgen --export vcf vcf-dosage=GP id-paste=iid --out "$dir/gp"
    perl -pe 'BEGIN { %gp = ("0/0" => "1,0,0", "0/1" => "0,1,0", "1/1" => "0,0,1") }
      if ($. == 1) { s/VCFv4\.3/VCFv4.2/ }
      elsif (!/^#/) { s/^((?:[^\t]*\t){8})GT\t/$1GT:GP\t/; s/\t(0\/0|0\/1|1\/1)(?=\t|\n)/\t$1:$gp{$1}/g }' \
      "$dir/gp.vcf" | bgzip -c > "$small-gp.vcf.gz"
    rm "$dir/gp.vcf" "$dir/gp.log"
  fi
  if [ ! -s "$small.bed" ]; then
    echo "Writing $small.bed with PLINK 2 ..."
    plink_from_bgen --make-bed --out "$small"
    rm "$small.log"
  fi
  if [ ! -s "$small.dosage" ]; then
    # The calls of the binary PED set, as counts of the second allele.
    echo "Writing $small.dosage with PLINK 2 ..."
    plink2 --bfile "$small" --export A-transpose --threads 1 --out "$dir/calls" > /dev/null
    awk 'BEGIN { FS = "\t"; OFS = " " }
      NR == 1 { $1 = "chromosome"; $2 = "SNPID"; $3 = "rsid"; $4 = "position"; $5 = "alleleA"; $6 = "alleleB"; print; next }
      { $3 = $2; counted = $5; $5 = $6; $6 = counted; print }' "$dir/calls.traw" > "$small.dosage"
    rm "$dir/calls.traw" "$dir/calls.log"
  fi

  # make_calls STEM SAMPLES VARIANTS SEED OUTPUT...: genotype calls with 3%
  # missing at every variant, written by PLINK 2's OUTPUT options, and their
  # samples' covariates and phenotypes drawn by PLINK 2 (14 normal draws
  # per sample from the next seed): STEM.cov and STEM.pheno for PLINK 2
  # (status coded 1 control, 2 case) and STEM.sample for tamsel. PLINK 2's
  # own sample file of a BGEN export is kept as STEM-plink.sample.
  make_calls() {
    local stem=$1 samples=$2 calls=$3 seed=$4
    shift 4
    if [ -s "$stem.sample" ]; then
      return
    fi
    echo "Making $stem with PLINK 2 ..."
    plink2 --dummy "$samples" "$calls" 0.03 --seed "$seed" --threads 1 "$@" --out "$stem" > /dev/null
    if [ -e "$stem.sample" ]; then
      mv "$stem.sample" "$stem-plink.sample"
    fi
    plink2 --dummy "$samples" 1 pheno-ct=15 scalar-pheno --seed "$((seed + 1))" --threads 1 \
      --out "$stem-draws" > /dev/null
    # Draws 1 to 3: age, site, sex; 4 to 13: the components (standard
    # deviation 0.1); 14 and 15: the noise of the phenotypes, which both
    # depend on the covariates.
    awk -v stem="$stem" 'BEGIN {
        split("north centre south", sites, " ")
        for (k = 1; k <= 10; ++k) {
          names = names " PC" k
        }
        print "#IID age site sex" names > (stem ".cov")
        print "#IID status level" > (stem ".pheno")
        print "ID_1 ID_2 missing age site sex" names " status level" > (stem ".sample")
        print "0 0 0 C D D C C C C C C C C C C B P" > (stem ".sample")
      }
      NR == 1 { next }
      {
        age = sprintf("%.1f", 50 + 10 * $3)
        site = ($4 < -0.43) ? 1 : (($4 < 0.43) ? 2 : 3)
        sex = ($5 > 0) ? 1 : 2
        components = ""
        for (k = 6; k <= 15; ++k) {
          components = components " " sprintf("%.6g", 0.1 * $k)
        }
        liability = 0.04 * (age - 50) + 0.4 * (site == 3) - 0.3 * (sex == 1) + 2 * $6
        status = (liability + $17 > 0) ? 1 : 0
        print $1, age, sites[site], sex components > (stem ".cov")
        print $1, status + 1, sprintf("%.4f", liability + $16) > (stem ".pheno")
        print $1, $1, 0, age, sites[site], sex components, status, sprintf("%.4f", liability + $16) > (stem ".sample")
      }' "$stem-draws.psam"
    rm "$stem-draws".* "$stem.log"
  }
  make_calls "$calls_bed" 5000 3000 37 --make-bed
  make_calls "$calls_bgen" 2000 40000 39 --export bgen-1.2 bits=8

  # make_study STEM SAMPLES VARIANTS SEED: a study as a PLINK user would
  # simulate one, as binary PED (STEM.bed, .bim, .fam), with STEM.cov and
  # STEM.pheno for PLINK 2 (status coded 1 control, 2 case, NA missing) and
  # STEM.sample for tamsel. Families of two share a FID; each variant has
  # its allele frequency (7% of the variants from 0.0005 to 0.05 evenly on a
  # log scale, the others evenly from 0.05 to 0.5) and its share of missing
  # calls (evenly from 0 to 4%); 30 samples, evenly spread, have no
  # phenotype. Drawn by awk with the minimal standard generator of Park and
  # Miller (multiplier 48271), whose products stay below 2^53, so that every
  # awk draws the same numbers; written as VCF and made binary PED by PLINK 2.
  make_study() {
    local stem=$1 samples=$2 calls=$3 seed=$4
    if [ -s "$stem.sample" ]; then
      return
    fi
    echo "Making $stem with PLINK 2 ..."
    awk -v stem="$stem" -v samples="$samples" -v calls="$calls" -v seed="$seed" '
      function uniform() {
        state = (state * 48271) % 2147483647
        return state / 2147483647
      }
      function normal(u, v) {
        u = uniform()
        v = uniform()
        return sqrt(-2 * log(u)) * cos(6.283185307179586 * v)
      }
      BEGIN {
        state = seed % 2147483646 + 1
        for (k = 0; k < 10; ++k) {
          uniform()
        }
        split("north centre south", sites, " ")
        print "#FID\tIID\tstatus" > (stem ".pheno")
        print "#FID\tIID\tage\tsite\tPC1" > (stem ".cov")
        print "ID_1 ID_2 missing age site PC1 status" > (stem ".sample")
        print "0 0 0 C D C B" > (stem ".sample")
        header = "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT"
        for (s = 1; s <= samples; ++s) {
          fid = "fam" int((s + 1) / 2)
          iid = "id" s
          age = sprintf("%.1f", 50 + 10 * normal())
          u = uniform()
          site = (u < 0.4) ? 1 : ((u < 0.75) ? 2 : 3)
          pc = sprintf("%.6g", 0.1 * normal())
          liability = -0.5 + 0.03 * (age - 50) + 0.3 * (site == 3) + 2 * pc
          status = (uniform() < 1 / (1 + exp(-liability))) ? 1 : 0
          if (int(s * 30 / samples) != int((s - 1) * 30 / samples)) {
            status = "NA"
          }
          print fid, iid, 0, 0, (uniform() < 0.5) ? 1 : 2, -9 > (stem ".fam.drawn")
          print fid "\t" iid "\t" ((status == "NA") ? "NA" : status + 1) > (stem ".pheno")
          print fid "\t" iid "\t" age "\t" sites[site] "\t" pc > (stem ".cov")
          print fid "_" iid, iid, 0, age, sites[site], pc, status > (stem ".sample")
          header = header "\t" iid
        }
        print "##fileformat=VCFv4.2" > (stem ".vcf")
        for (c = 1; c <= 3; ++c) {
          print "##contig=<ID=" c ">" > (stem ".vcf")
        }
        print "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">" > (stem ".vcf")
        print header > (stem ".vcf")
        position = 0
        chromosome = 1
        for (v = 1; v <= calls; ++v) {
          if (v > (chromosome == 1 ? 0.4 : 0.73) * calls && chromosome < 3) {
            ++chromosome
            position = 0
          }
          position += 1 + int(20000 * uniform())
          if (uniform() < 0.07) {
            f = 0.0005 * exp(log(100) * uniform())
          } else {
            f = 0.05 + 0.45 * uniform()
          }
          missing = 0.04 * uniform()
          hom = (1 - f) * (1 - f)
          het = hom + 2 * f * (1 - f)
          line = chromosome "\t" position "\trs" v "\tA\tG\t.\t.\t.\tGT"
          for (s = 1; s <= samples; ++s) {
            if (uniform() < missing) {
              line = line "\t./."
              continue
            }
            u = uniform()
            line = line ((u < hom) ? "\t0/0" : ((u < het) ? "\t0/1" : "\t1/1"))
          }
          print line > (stem ".vcf")
        }
      }'
    plink2 --vcf "$stem.vcf" --make-bed --threads 1 --out "$stem" > /dev/null
    mv "$stem.fam.drawn" "$stem.fam"
    rm "$stem.vcf" "$stem.log"
  }
  make_study "$study" 3000 5000 41
  make_study "$middle_study" 20000 2000 43
else
  echo "plink2 is not installed (apt-get install plink2): timing tamsel alone, on the project's BGEN files only."
fi

# Best wall-clock time of the runs so far, per label, in seconds.
declare -A best
# time_run LABEL COMMAND...: runs the command once (output discarded),
# keeping the best time of LABEL. A failing command ends the script.
time_run() {
  local label=$1
  shift
  local start end seconds
  start=$(date +%s%N)
  if ! "$@" > "$dir/$label.out" 2>&1; then
    echo "$label failed; its output is in $dir/$label.out" >&2
    exit 1
  fi
  end=$(date +%s%N)
  seconds=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.2f", ns / 1e9 }')
  if [ -z "${best[$label]:-}" ] || awk -v a="$seconds" -v b="${best[$label]}" 'BEGIN { exit !(a < b) }'; then
    best[$label]=$seconds
  fi
}

# tamsel_run LABEL DATA SAMPLE OPTIONS...
tamsel_run() {
  local label=$1 data=$2 sample=$3
  shift 3
  time_run "tamsel-$label" "$TAMSEL" -data "$data" "$sample" "$@" \
    -o "$dir/tamsel-$label.txt" -log "$dir/tamsel-$label.log"
}
# plink_run LABEL OPTIONS...
plink_run() {
  local label=$1
  shift
  if [ $have_plink = 1 ]; then
    time_run "plink-$label" plink2 "$@" --threads 1 --out "$dir/plink-$label"
  fi
}
# The regressions of tamsel and PLINK 2 on one BGEN file.
regressions() {
  local stem=$1 size=$2
  for pheno in status level; do
    tamsel_run "$pheno-$size" "$stem.bgen" "$stem.sample" -frequentist 1 -method expected -pheno "$pheno" \
      -cov_names age site
    plink_run "$pheno-$size" --bgen "$stem.bgen" ref-first --sample "$stem.sample" \
      --glm no-firth omit-ref hide-covar --pheno-name "$pheno" --covar-name age site
  done
}

# Logistic regression on a simulated study (STEM SIZE), with its three
# covariates and without, on the calls and on the expected dosage (METHODS),
# and PLINK 2's with and without.
study_regressions() {
  local stem=$1 size=$2
  shift 2
  for method in "$@"; do
    tamsel_run "study-$size-$method" "$stem.bed" "$stem.sample" -frequentist 1 -method "$method" -pheno status -cov_all
    tamsel_run "study-$size-$method-no-covariates" "$stem.bed" "$stem.sample" -frequentist 1 -method "$method" \
      -pheno status
  done
  plink_run "study-$size" --bfile "$stem" --pheno "$stem.pheno" --pheno-name status --covar "$stem.cov" \
    --glm no-firth omit-ref hide-covar
  plink_run "study-$size-no-covariates" --bfile "$stem" --pheno "$stem.pheno" --pheno-name status \
    --glm no-firth omit-ref allow-no-covars
}

# The regressions of tamsel and PLINK 2 on the data with missing calls,
# adjusted for all 14 covariate columns.
calls_regressions() {
  local label=$1 data=$2 pheno=$3
  shift 3
  tamsel_run "$label" "$data" "${data%.*}.sample" -frequentist 1 -method expected -pheno "$pheno" -cov_all
  plink_run "$label" "$@" --pheno "${data%.*}.pheno" --covar "${data%.*}.cov" --pheno-name "$pheno" \
    --glm no-firth omit-ref hide-covar
}

uptime_before=$(uptime)
for ((r = 1; r <= runs; ++r)); do
  echo "Run $r of $runs ..."
  regressions "$small" 5000
  regressions "$large" 50000
  regressions "$wide" 50000x1000
  tamsel_run newml "$small.bgen" "$small.sample" -method newml -frequentist 1 -pheno status -cov_names age site
  tamsel_run newml-uncertain "$uncertain.bgen" "$uncertain.sample" -method newml -frequentist 1 -pheno status \
    -cov_names age site
  plink_run status-uncertain --bgen "$uncertain.bgen" ref-first --sample "$uncertain.sample" \
    --glm no-firth omit-ref hide-covar --pheno-name status --covar-name age site
  for method in threshold expected newml; do
    tamsel_run "rare-$method" "$rare.bgen" "$rare.sample" -frequentist 1 -method "$method" -pheno status -cov_all
  done
  plink_run rare --bgen "$rare.bgen" ref-first --sample "$rare.sample" --glm no-firth omit-ref hide-covar \
    --pheno-name status --covar-name age site male pc1 pc2 pc3
  if [ $have_plink = 1 ]; then
    calls_regressions calls-status "$calls_bed.bed" status --bfile "$calls_bed"
    calls_regressions calls-level "$calls_bed.bed" level --bfile "$calls_bed"
    tamsel_run calls-no-covariates "$calls_bed.bed" "$calls_bed.sample" -frequentist 1 -method expected -pheno status
    plink_run calls-no-covariates --bfile "$calls_bed" --pheno "$calls_bed.pheno" --pheno-name status \
      --glm no-firth omit-ref allow-no-covars
    calls_regressions calls-bgen-status "$calls_bgen.bgen" status \
      --bgen "$calls_bgen.bgen" ref-first --sample "$calls_bgen-plink.sample"
    study_regressions "$study" 3000 expected threshold
    study_regressions "$middle_study" 20000 expected
  fi
  tamsel_run read-bgen "$small.bgen" "$small.sample" -summary_stats_only
  plink_run read-bgen --bgen "$small.bgen" ref-first --sample "$small.sample" --freq
  if [ $have_plink = 1 ]; then
    tamsel_run read-vcf-gp "$small-gp.vcf.gz" "$small.sample" -genotype_field GP -summary_stats_only
    plink_run read-vcf-gp --vcf "$small-gp.vcf.gz" dosage=GP --freq
    tamsel_run read-vcf-gt "$small-gt.vcf.gz" "$small.sample" -summary_stats_only
    plink_run read-vcf-gt --vcf "$small-gt.vcf.gz" --freq
    tamsel_run read-bed "$small.bed" "$small.sample" -summary_stats_only
    plink_run read-bed --bfile "$small" --freq
    tamsel_run read-dosage "$small.dosage" "$small.sample" -summary_stats_only
    plink_run read-dosage --import-dosage "$small.dosage" skip0=1 skip1=2 format=1 chr-col-num=1 pos-col-num=4 \
      id-delim=_ --fam "$small.fam" --freq
    tamsel_run read-gen "$small.gen" "$small.sample" -summary_stats_only
    plink_run read-gen --gen "$small.gen" ref-first --sample "$small.sample" --freq
  fi
done

echo
echo "Best of $runs wall-clock times in seconds, one thread; ${variants} variants where the row names none."
echo "Load before: ${uptime_before##*load}"
echo "Load after:  $(uptime | sed 's/.*load//')"
printf '%-54s %8s %8s %8s\n' "run" "tamsel" "PLINK 2" "ratio"
# row TITLE TAMSEL_LABEL [PLINK_LABEL]
row() {
  local title=$1 mine=tamsel-$2 theirs=plink-${3:-$2}
  if [ -z "${best[$mine]:-}" ]; then
    return
  fi
  if [ -n "${best[$theirs]:-}" ]; then
    printf '%-54s %8s %8s %8s\n' "$title" "${best[$mine]}" "${best[$theirs]}" \
      "$(awk -v a="${best[$mine]}" -v b="${best[$theirs]}" 'BEGIN { printf "%.2f", a / b }')"
  else
    printf '%-54s %8s %8s %8s\n' "$title" "${best[$mine]}" "-" "-"
  fi
}
row "logistic, BGEN, 5,000 samples" status-5000
row "linear, BGEN, 5,000 samples" level-5000
row "logistic, BGEN, 50,000 samples" status-50000
row "linear, BGEN, 50,000 samples" level-50000
row "logistic, BGEN, 50,000 samples x 1,000" status-50000x1000
row "linear, BGEN, 50,000 samples x 1,000" level-50000x1000
row "newml logistic vs --glm, 5,000 samples" newml status-5000
row "newml vs --glm, 5,000, half the variants uncertain" newml-uncertain status-uncertain
row "logistic on calls, very rare variants, 20,000 x 500" rare-threshold rare
row "logistic on dosages, very rare variants, 20,000 x 500" rare-expected rare
row "newml vs --glm, very rare variants, 20,000 x 500" rare-newml rare
row "logistic, PED 5,000 x 3,000, missing calls, 14 cov." calls-status
row "linear, PED 5,000 x 3,000, missing calls, 14 cov." calls-level
row "logistic, PED 5,000 x 3,000, missing calls, no cov." calls-no-covariates
row "logistic, BGEN 2,000 x 40,000, missing calls, 14 cov." calls-bgen-status
row "logistic, study PED 3,000 x 5,000, 3 cov." study-3000-expected study-3000
row "logistic, study PED 3,000 x 5,000, no cov." study-3000-expected-no-covariates study-3000-no-covariates
row "logistic on calls, study 3,000 x 5,000, 3 cov." study-3000-threshold study-3000
row "logistic on calls, study 3,000 x 5,000, no cov." study-3000-threshold-no-covariates study-3000-no-covariates
row "logistic, study PED 20,000 x 2,000, 3 cov." study-20000-expected study-20000
row "logistic, study PED 20,000 x 2,000, no cov." study-20000-expected-no-covariates study-20000-no-covariates
row "summaries vs --freq, BGEN" read-bgen
row "summaries vs --freq, VCF GP (bgzip)" read-vcf-gp
row "summaries vs --freq, VCF GT (bgzip)" read-vcf-gt
row "summaries vs --freq, binary PED" read-bed
row "summaries vs --freq, dosage" read-dosage
row "summaries vs --freq, GEN" read-gen
