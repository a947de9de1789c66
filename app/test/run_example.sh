#!/usr/bin/env bash
# The example analysis of the README (scripts/run-example.sh) runs on the
# example data and writes one row per variant of example/example_chr#.gen,
# with the summary values of the variant's genotype probabilities.
source "$(dirname "$0")/run_common.bash"
repo=$(cd "$data_root/../../.." && pwd)

set +e
TAMSEL=$tamsel EXAMPLE_OUTPUT=$work/example bash "$repo/scripts/run-example.sh" >"$work/example.screen" 2>&1
status=$?
set -e
expect_status example 0
for text in "Analyzing Data :" " read chunk [1 of (unknown)]... done." " read chunk [3 of (unknown)]... done." \
  " no more data." "finito"; do
  expect_screen example "$text"
done

# The rows expected from the genotype files themselves, computed by the test's
# own script: the chromosome comes from the file name, the identifiers from
# the line, the index counts from 1, and the summary values follow from the
# probabilities of the 300 samples.
python3 "$data_root/summary_rows.py" "01:$repo/example/example_chr01.gen" "02:$repo/example/example_chr02.gen" \
  >"$work/expected.txt"
expect_rows example-rows "$work/example/example-results.txt" "$work/expected.txt"
if [ "$(rows "$work/example/example-results.txt" | wc -l)" != 271 ]; then
  fail "example: expected 270 result rows"
fi
if ! tail -n 1 "$work/example/example-results.txt" | grep -q '^# Completed successfully at '; then
  fail "example: no completion line"
fi
# The log mirrors the screen.
if ! grep -q '^finito$' "$work/example/example.log"; then fail "example: log lacks finito"; fi

# The association run finds the variant the example data were made with an
# effect at (example/make_example.py: chromosome 01, variant 40), and every
# p-value is a probability.
association=$work/example/example-association.txt
if ! tail -n 1 "$association" | grep -q '^# Completed successfully at '; then
  fail "example association: no completion line"
fi
if ! python3 - "$association" <<'PY'
import sys
rows = [line.split() for line in open(sys.argv[1]) if not line.startswith("#")]
header, body = rows[0], rows[1:]
p = header.index("frequentist_add_pvalue")
values = [(float(r[p]), r[1]) for r in body if r[p] != "NA"]
assert len(body) == 270, len(body)
assert all(0.0 <= v <= 1.0 for v, _ in values), "p-value outside [0, 1]"
best = min(values)
assert best[1] == "rs1_0040" and best[0] < 1e-6, best
PY
then
  fail "example association: p-values or the strongest variant are wrong"
fi

finish
