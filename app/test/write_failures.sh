#!/usr/bin/env bash
# A results file that cannot be written (full disk, closed pipe) ends the run
# with status 255 and an error naming the file, never with status 0.
source "$(dirname "$0")/run_common.bash"
cd "$work"
printf 'SNP1 rs1 1000 A G 1 0 0 0 1 0\nSNP2 rs2 2000 C T 0 0 1 0 1 0\n' > a.gen
printf 'ID_1 ID_2 missing\n0 0 0\ns1 s1 0\ns2 s2 0\n' > a.sample
one="-data a.gen a.sample -summary_stats_only"

set +e
if [ -w /dev/full ]; then
  out=$("$tamsel" $one -o /dev/full 2>&1); status=$?
  [ $status = 255 ] || fail "-o /dev/full ended with status $status"
  case "$out" in *'"/dev/full"'*'No space left on device'*) ;; *) fail "no named error for /dev/full in: $out";; esac
fi

# A pipe whose reader is closed before the writer starts (with `| true` the
# reader's exit raced the writer's few bytes); the writer must notice, not
# die of SIGPIPE. (perl is part of every Debian system.)
perl -e 'pipe(my $r, my $w) or die "pipe: $!"; close $r; open(STDOUT, ">&", $w) or die "dup: $!"; exec @ARGV or die "exec: $!"' \
  "$tamsel" $one -o - -log run.log 2> err.txt
status=$?
[ $status = 255 ] || fail "-o - into a closed pipe ended with status $status"
grep -q "Broken pipe" run.log err.txt || fail "no broken-pipe error in the log"
set -e

finish
