#!/usr/bin/env bash
# Installs the dependencies, builds the program and analyses the example data
# in example/: one cohort of 300 samples, variants on chromosomes 01 and 02
# (example/example_chr#.gen names both files), and a sample file with a binary
# and a continuous phenotype and two covariates.
# Results go to build/example/ (the results table and the log of the run).
#
# With TAMSEL naming a built tamsel binary the script skips installing and
# building; with EXAMPLE_OUTPUT naming a folder it writes there instead.
# The end-to-end tests run it that way.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${TAMSEL:-}" ]; then
  if [ "$(id -u)" = 0 ]; then bash scripts/install-deps.sh; else sudo bash scripts/install-deps.sh; fi
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
  cmake --build build -j "$(nproc)" --target tamsel
  TAMSEL=./build/app/tamsel
fi
output=${EXAMPLE_OUTPUT:-build/example}
mkdir -p "$output"

# Summary of every variant: counts, frequencies, info and certainty.
"$TAMSEL" \
  -data 'example/example_chr#.gen' example/example.sample \
  -summary_stats_only \
  -o "$output/example-results.txt" \
  -log "$output/example.log"

# Association of the binary phenotype with each variant's expected dosage
# under the additive model, adjusted for the covariates age and sex.
"$TAMSEL" \
  -data 'example/example_chr#.gen' example/example.sample \
  -frequentist 1 -method expected -pheno case_control -cov_all \
  -o "$output/example-association.txt" \
  -log "$output/example-association.log"

echo "Results: $output/example-results.txt (log: $output/example.log)"
echo "Association: $output/example-association.txt (log: $output/example-association.log)"
