#!/usr/bin/env bash
# Writes the fixtures of run_genotype_reading.sh (plink2 is needed only to
# run this script, never by the tests):
#   phased.bgen    3 variants of 6 samples, every call phased, written by
#                  plink2 as BGEN 1.2 with 8 bits per probability;
#   limit.gen      one variant of 6 samples: certain calls AA, AB, BB, AA,
#                  AB, and a sixth sample whose probabilities sum to 0.05;
#   samples.sample the 6 samples (named as plink2 names them) with a
#                  quantitative phenotype.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

plink2 --dummy 6 3 phase-freq=1 --seed 2 --export bgen-1.2 bits=8 --out "$work/phased" >/dev/null
cp "$work/phased.bgen" phased.bgen

printf '01 SNP1 rs1 1000 A G 1 0 0 0 1 0 0 0 1 1 0 0 0 1 0 0.02 0.01 0.02\n' >limit.gen

{
  printf 'ID_1 ID_2 missing bmi\n0 0 0 P\n'
  bmi=(20.5 22 23.5 25 26.5 28)
  for s in 0 1 2 3 4 5; do
    printf 'per%d per%d 0 %s\n' "$s" "$s" "${bmi[$s]}"
  done
} >samples.sample
