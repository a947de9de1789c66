#!/usr/bin/env bash
# Times whole association runs of tamsel and, where PLINK 2 is installed
# (Debian package plink2), the same analyses with PLINK 2 on one thread:
#
# - logistic and linear regression of a phenotype on the expected dosage,
#   adjusted for age and a three-level site, straight from a BGEN file
#   (layout 2, 8-bit, zlib) of 5,000 samples x 10,000 variants to a results
#   file;
# - reading GEN text: a summaries-only run over the first 3,000 variants
#   written as GEN by PLINK 2, against PLINK 2 converting the same file.
#
# Each run is repeated (three times by default), tamsel and PLINK 2 in turn,
# and the best wall-clock times and their ratio (tamsel / PLINK 2) are
# printed. The data are made once by the project's own generator with a
# fixed seed and kept in the data folder for later runs.
#
# Environment: BENCH_DIR (data and outputs, default build/bench),
# BENCH_RUNS (repetitions, default 3), TAMSEL (a built tamsel binary; when
# set nothing is built, and BENCH_GENERATOR names the generator).
# Not run by the tests: times depend on the machine and its load.
set -euo pipefail
cd "$(dirname "$0")/.."

samples=5000
variants=10000
gen_variants=3000
runs=${BENCH_RUNS:-3}
dir=${BENCH_DIR:-build/bench}

if [ -z "${TAMSEL:-}" ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
  cmake --build build -j 4 --target tamsel make_association_data > /dev/null
  TAMSEL=./build/app/tamsel
  BENCH_GENERATOR=./build/genfile/make_association_data
fi
mkdir -p "$dir"
stem="$dir/data-${samples}x${variants}"
if [ ! -s "$stem.bgen" ] || [ ! -s "$stem.sample" ]; then
  echo "Making $stem.bgen and $stem.sample ..."
  "${BENCH_GENERATOR:?BENCH_GENERATOR must name the data generator when TAMSEL is set}" \
    "$samples" "$variants" "$stem"
fi

have_plink=0
if command -v plink2 > /dev/null; then
  have_plink=1
  # The first variants as GEN text, positions 1000, 1010, ...
  gen="$dir/data-${samples}x${gen_variants}"
  if [ ! -s "$gen.gen" ]; then
    echo "Writing $gen.gen with PLINK 2 ..."
    plink2 --bgen "$stem.bgen" ref-first --sample "$stem.sample" \
      --chr 1 --from-bp 1000 --to-bp $((1000 + 10 * (gen_variants - 1))) \
      --export oxford --threads 1 --out "$gen" > /dev/null
  fi
else
  echo "plink2 is not installed (apt-get install plink2): timing tamsel alone, without GEN reading."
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

tamsel_test() {
  "$TAMSEL" -data "$stem.bgen" "$stem.sample" -frequentist 1 -method expected -pheno "$1" \
    -cov_names age site -o "$dir/tamsel-$1.txt" -log "$dir/tamsel-$1.log"
}
plink_test() {
  plink2 --bgen "$stem.bgen" ref-first --sample "$stem.sample" --glm no-firth omit-ref hide-covar \
    --pheno-name "$1" --covar-name age site --threads 1 --out "$dir/plink-$1"
}

for ((r = 1; r <= runs; ++r)); do
  echo "Run $r of $runs ..."
  for pheno in status level; do
    time_run "tamsel-$pheno" tamsel_test "$pheno"
    if [ $have_plink = 1 ]; then
      time_run "plink-$pheno" plink_test "$pheno"
    fi
  done
  if [ $have_plink = 1 ]; then
    time_run tamsel-gen "$TAMSEL" -data "$gen.gen" "$stem.sample" -summary_stats_only \
      -o "$dir/tamsel-gen.txt" -log "$dir/tamsel-gen.log"
    time_run plink-gen plink2 --gen "$gen.gen" ref-first --sample "$stem.sample" --make-pgen \
      --threads 1 --out "$dir/plink-gen"
  fi
done

echo
echo "Best of $runs wall-clock times in seconds, ${samples} samples:"
printf '%-34s %8s %8s %8s\n' "run" "tamsel" "PLINK 2" "ratio"
row() {
  local title=$1 label=$2
  if [ -z "${best[tamsel-$label]:-}" ]; then
    return
  fi
  if [ -n "${best[plink-$label]:-}" ]; then
    printf '%-34s %8s %8s %8s\n' "$title" "${best[tamsel-$label]}" "${best[plink-$label]}" \
      "$(awk -v a="${best[tamsel-$label]}" -v b="${best[plink-$label]}" 'BEGIN { printf "%.2f", a / b }')"
  else
    printf '%-34s %8s %8s %8s\n' "$title" "${best[tamsel-$label]}" "-" "-"
  fi
}
row "logistic, ${variants} variants (BGEN)" status
row "linear, ${variants} variants (BGEN)" level
row "GEN reading, ${gen_variants} variants" gen
