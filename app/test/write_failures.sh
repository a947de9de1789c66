#!/usr/bin/env bash
# A results file that cannot be written (full disk, closed pipe) ends the run
# with status 255 and an error naming the file, never with status 0.
set -u
tamsel=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
printf 'SNP1 rs1 1000 A G 1 0 0 0 1 0\nSNP2 rs2 2000 C T 0 0 1 0 1 0\n' > a.gen
printf 'ID_1 ID_2 missing\n0 0 0\ns1 s1 0\ns2 s2 0\n' > a.sample
failures=0
one="-data a.gen a.sample -summary_stats_only"

if [ -w /dev/full ]; then
  out=$("$tamsel" $one -o /dev/full 2>&1); status=$?
  [ $status = 255 ] || { echo "FAIL: -o /dev/full ended with status $status"; failures=$((failures + 1)); }
  case "$out" in *'"/dev/full"'*'No space left on device'*) ;; *) echo "FAIL: no named error for /dev/full in: $out"; failures=$((failures + 1));; esac
fi

# The reader closes the pipe at once; the writer must notice, not die of SIGPIPE.
"$tamsel" $one -o - -log run.log 2> err.txt | true
status=${PIPESTATUS[0]}
[ $status = 255 ] || { echo "FAIL: -o - into a closed pipe ended with status $status"; failures=$((failures + 1)); }
grep -q "Broken pipe" run.log err.txt || { echo "FAIL: no broken-pipe error in the log"; failures=$((failures + 1)); }

[ $failures = 0 ] && echo "write failures: 0 failed" || exit 1
