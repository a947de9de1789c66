#!/usr/bin/env bash
# Times whole runs of tamsel and, where PLINK 2 is installed (Debian package
# plink2), the same work done by PLINK 2 on one thread:
#
# - logistic and linear regression of a phenotype on the expected dosage,
#   adjusted for age and a three-level site, straight from a BGEN file
#   (layout 2, 8-bit, zlib) to a results file, at 5,000 and at 50,000
#   samples (2,000 variants each), against --glm;
# - -method newml -frequentist 1 on the binary phenotype with the same
#   covariates, 5,000 samples, against the same --glm logistic run;
# - reading: a summaries-only run over the 5,000 x 2,000 data in each
#   format (BGEN, VCF with GP, VCF with GT, binary PED, dosage and GEN),
#   against PLINK 2 reading the same file with --freq.
#
# Each run is repeated (three times by default), tamsel and PLINK 2 in turn,
# and the best wall-clock times and their ratio (tamsel / PLINK 2) are
# printed, with the load average before and after. The BGEN files are made
# by the project's own generator with a fixed seed; PLINK 2 writes the other
# formats from the 5,000-sample BGEN file (the VCF files are compressed with
# bgzip, from the Debian package tabix). Everything is made once and kept in
# the data folder for later runs.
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

# make_bgen SAMPLES: the BGEN and sample files of that many samples.
make_bgen() {
  local stem="$dir/data-${1}x${variants}"
  if [ ! -s "$stem.bgen" ] || [ ! -s "$stem.sample" ]; then
    echo "Making $stem.bgen and $stem.sample ..."
    "${BENCH_GENERATOR:?BENCH_GENERATOR must name the data generator when TAMSEL is set}" \
      "$1" "$variants" "$stem"
  fi
}
make_bgen 5000
make_bgen 50000
small="$dir/data-5000x${variants}"
large="$dir/data-50000x${variants}"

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
else
  echo "plink2 is not installed (apt-get install plink2): timing tamsel alone, on BGEN only."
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

uptime_before=$(uptime)
for ((r = 1; r <= runs; ++r)); do
  echo "Run $r of $runs ..."
  regressions "$small" 5000
  regressions "$large" 50000
  tamsel_run newml "$small.bgen" "$small.sample" -method newml -frequentist 1 -pheno status -cov_names age site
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
echo "Best of $runs wall-clock times in seconds, ${variants} variants, one thread."
echo "Load before: ${uptime_before##*load}"
echo "Load after:  $(uptime | sed 's/.*load//')"
printf '%-44s %8s %8s %8s\n' "run" "tamsel" "PLINK 2" "ratio"
# row TITLE TAMSEL_LABEL [PLINK_LABEL]
row() {
  local title=$1 mine=tamsel-$2 theirs=plink-${3:-$2}
  if [ -z "${best[$mine]:-}" ]; then
    return
  fi
  if [ -n "${best[$theirs]:-}" ]; then
    printf '%-44s %8s %8s %8s\n' "$title" "${best[$mine]}" "${best[$theirs]}" \
      "$(awk -v a="${best[$mine]}" -v b="${best[$theirs]}" 'BEGIN { printf "%.2f", a / b }')"
  else
    printf '%-44s %8s %8s %8s\n' "$title" "${best[$mine]}" "-" "-"
  fi
}
row "logistic, BGEN, 5,000 samples" status-5000
row "linear, BGEN, 5,000 samples" level-5000
row "logistic, BGEN, 50,000 samples" status-50000
row "linear, BGEN, 50,000 samples" level-50000
row "newml logistic vs --glm, 5,000 samples" newml status-5000
row "summaries vs --freq, BGEN" read-bgen
row "summaries vs --freq, VCF GP (bgzip)" read-vcf-gp
row "summaries vs --freq, VCF GT (bgzip)" read-vcf-gt
row "summaries vs --freq, binary PED" read-bed
row "summaries vs --freq, dosage" read-dosage
row "summaries vs --freq, GEN" read-gen
