#!/usr/bin/env bash
# A run split into -range pieces that run side by side, whose results are
# checked and joined with scripts/join-pieces.sh as the README shows, gives
# every row of the whole run, in order, whatever the order the pieces are
# named in, apart from the running index, which restarts in every piece. A piece that failed or was killed, one run with
# other analysis options, one named twice, one with a temporary file beside
# it (also one of a name too long for .tmp- and six characters, whose
# temporary file takes its start) and a variant in two pieces stop the join
# (fixtures: data/classical, ten variants on chromosome 01 at positions 1000
# to 10000).
fixtures=classical
source "$(dirname "$0")/run_common.bash"

analysis=(-data cohort.gen cohort.sample -frequentist 1 2 -method expected -pheno status -cov_all -hwe)

run whole "${analysis[@]}" -o "$work/whole.txt"
expect_status whole 0

join_pieces=$(cd "$(dirname "$0")/../.." && pwd)/scripts/join-pieces.sh
# join_status NAME PIECES...: the join script's status, run in the folder
# the pieces ran in; its output in $work/NAME.txt, its messages in
# $work/NAME.screen.
join_status() {
  local name=$1
  shift
  set +e
  (cd "$data" && bash "$join_pieces" "$@") >"$work/$name.txt" 2>"$work/$name.screen"
  status=$?
  set -e
}
mkdir -p "$work/pieces"
pieces=("1 01:-2500" "2 01:2501-7000" "3 01:7001-")
for piece in "${pieces[@]}"; do
  set -- $piece
  (
    run "piece-$1" "${analysis[@]}" -range "$2" -o "$work/pieces/piece-$1.txt" -log "$work/pieces/piece-$1.log"
    echo "$status" >"$work/piece-$1.status"
  ) &
done
wait
for piece in "${pieces[@]}"; do
  set -- $piece
  status=$(cat "$work/piece-$1.status")
  expect_status "piece-$1" 0
done

# The README's command: the rows of every piece under one header line, once
# each named piece is checked for its completion line.
join_status joined "$work"/pieces/piece-{1..3}.txt
expect_status joined 0

# without_index FILE: the column names and rows of FILE without the index column.
without_index() {
  rows "$1" | awk 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i == "index") column = i } { $column = ""; print }'
}
if ! diff <(without_index "$work/whole.txt") <(without_index "$work/joined.txt") >"$work/joined.diff"; then
  fail "joined: the pieces' rows differ from the whole run's"
  sed 's/^/    | /' "$work/joined.diff" | head -n 20
fi
# Named in any order, the pieces are joined in genomic order: as the shell
# lists them, or backwards.
for order in "3 1 2" "3 2 1"; do
  named=()
  for k in $order; do named+=("$work/pieces/piece-$k.txt"); done
  join_status "order-${order// /}" "${named[@]}"
  expect_status "order-${order// /}" 0
  expect_same_rows "order-${order// /}" "$work/order-${order// /}.txt" "$work/joined.txt"
done
if [ "$(rows "$work/whole.txt" | wc -l)" != 11 ]; then
  fail "whole: expected a header and 10 rows"
fi
# Each piece counts its own variants from 1.
if [ "$(awk '$1 !~ /^#/ && $7 == "1"' "$work"/pieces/piece-*.txt | wc -l)" != 3 ]; then
  fail "pieces: every piece's running index should start at 1"
fi

# expect_refused NAME TEXT...: the join NAME failed, naming each TEXT, and
# wrote no rows.
expect_refused() {
  local name=$1 text
  shift
  expect_status "$name" 1
  for text in "$@"; do
    expect_screen "$name" "$text"
  done
  if [ -s "$work/$name.txt" ]; then
    fail "$name: the join wrote rows"
  fi
}

# Third pieces run otherwise (the table's options replace the analysis
# options; each has its own -o and -log): a piece may read its own genotype
# file (a piece per chromosome) and differ in what does not change its rows,
# but not in the sample file or in an option of the analysis. The first
# difference is named with both sides.
mkdir -p "$work/copy" "$work/third"
cp "$data/cohort.gen" "$data/cohort.sample" "$work/copy/"
# third NAME OUTPUT-NAME EXPECTED-TEXT OPTIONS...: runs the third piece NAME
# and joins it after pieces 1 and 2; an empty EXPECTED-TEXT means it joins.
third() {
  local name=$1 output=$work/third/$2 expected=$3
  shift 3
  run "third-$name" "$@" -range 01:7001- -o "$output" -log "$work/third/$name.log"
  expect_status "third-$name" 0
  join_status "join-$name" "$work"/pieces/piece-{1,2}.txt "$output"
  if [ -z "$expected" ]; then
    expect_status "join-$name" 0
    expect_same_rows "join-$name" "$work/join-$name.txt" "$work/joined.txt"
  else
    expect_refused "join-$name" "$output: was run $expected" "every piece must be run with the same analysis options"
    expect_no_screen "join-$name" "piece-2"
  fi
}
third genotype-file genotype-file.txt.gz "" -data "$work/copy/cohort.gen" cohort.sample -frequentist 1 2 \
  -method expected -pheno status -cov_all -hwe -assume_chromosome 01 -chunk 2 -printids -no_clobber \
  -analysis_name "the third piece"
third cov-names cov-names.txt "without -cov_all, $work/pieces/piece-1.txt with -cov_all" \
  -data cohort.gen cohort.sample -frequentist 1 2 -method expected -pheno status -cov_names age -hwe
third sample-file sample-file.txt \
  "with the -data sample file(s) $work/copy/cohort.sample, $work/pieces/piece-1.txt with the -data sample file(s) cohort.sample" \
  -data cohort.gen "$work/copy/cohort.sample" -frequentist 1 2 -method expected -pheno status -cov_all -hwe
# The same sample file named by its absolute path is the same file.
third absolute-sample-file absolute-sample-file.txt "" \
  -data cohort.gen "$data/cohort.sample" -frequentist 1 2 -method expected -pheno status -cov_all -hwe
# A piece written with other delimiters (the ending of its -o name chooses
# them) is named as such; run again with an ending of spaces, as the
# message says, it joins.
for delimited in csv:commas tsv:tabs; do
  ending=${delimited%%:*}
  output=$work/third/delimited.$ending
  run "third-$ending" "${analysis[@]}" -range 01:7001- -o "$output"
  expect_status "third-$ending" 0
  join_status "join-$ending" "$work"/pieces/piece-{1,2}.txt "$output"
  expect_refused "join-$ending" "$output: is written with ${delimited#*:} between its columns, $work/pieces/piece-1.txt with spaces: the ending of the -o name chooses them (.txt or .ssv spaces, .csv commas, .tsv tabs; .gz after it compresses), and every piece must be written alike: run $output again with an -o name whose ending gives spaces, as that of $work/pieces/piece-1.txt does"
  expect_no_screen "join-$ending" "other columns"
done
run third-delimited-followed "${analysis[@]}" -range 01:7001- -o "$work/third/delimited.ssv"
join_status join-delimited-followed "$work"/pieces/piece-{1,2}.txt "$work/third/delimited.ssv"
expect_status join-delimited-followed 0
expect_same_rows join-delimited-followed "$work/join-delimited-followed.txt" "$work/joined.txt"
# A relative name is looked up from the folder the join runs in: elsewhere
# it is not found, and the message says where to join.
set +e
(cd "$work" && bash "$join_pieces" "$work"/pieces/piece-{1,2}.txt "$work/third/absolute-sample-file.txt") \
  >"$work/join-elsewhere.txt" 2>"$work/join-elsewhere.screen"
status=$?
set -e
expect_refused join-elsewhere "$work/third/absolute-sample-file.txt: was run with the -data sample file(s) $data/cohort.sample, $work/pieces/piece-1.txt with the -data sample file(s) cohort.sample" \
  "the join looks up a relative sample file name from the folder it runs in, where cohort.sample is not found: join in the folder the pieces ran in"
third models models.txt "with -frequentist 1, $work/pieces/piece-1.txt with -frequentist 1 2" \
  -data cohort.gen cohort.sample -frequentist 1 -method expected -pheno status -cov_all -hwe
third without-hwe without-hwe.txt "without -hwe, $work/pieces/piece-1.txt with -hwe" \
  -data cohort.gen cohort.sample -frequentist 1 2 -method expected -pheno status -cov_all

# A piece named twice, by the same name or by another name of its file,
# would give its rows twice.
ln -s piece-2.txt "$work/pieces/link-2.txt"
twice=(
  "same-name|$work/pieces/piece-2.txt: is named twice: name each piece once|$work/pieces/piece-2.txt"
  "dot-path|$work/pieces/./piece-2.txt: is the same file as $work/pieces/piece-2.txt, named before|$work/pieces/./piece-2.txt"
  "link|$work/pieces/link-2.txt: is the same file as $work/pieces/piece-2.txt, named before|$work/pieces/link-2.txt"
)
for case in "${twice[@]}"; do
  IFS='|' read -r name expected again <<<"$case"
  join_status "twice-$name" "$work"/pieces/piece-{1,2}.txt "$again" "$work/pieces/piece-3.txt"
  expect_refused "twice-$name" "$expected"
done

# A variant in two pieces is refused, naming the variant and both pieces:
# pieces whose ranges overlap (at 6000 and 7000), and a copy of a piece named
# beside it, plain or compressed (its first variant is at 8000). Each row:
# name, the pieces, the message.
mkdir -p "$work/overlaps"
for piece in "A 01:-7000" "B 01:5001-"; do
  set -- $piece
  run "overlap-$1" "${analysis[@]}" -range "$2" -o "$work/overlaps/$1.txt" -log "$work/overlaps/$1.log"
  expect_status "overlap-$1" 0
done
# A piece whose chromosomes interleave (01, 02, 01) holds 01:1000 too.
awk 'NR == 5 { $1 = "02" } NR % 4 == 1' "$data/cohort.gen" >"$work/overlaps/interleaved.gen"
for piece in "I 01:- 02:-" "J 01:-1000"; do
  set -- $piece
  name=$1
  shift
  run "overlap-$name" -data "$work/overlaps/interleaved.gen" "${analysis[@]:2}" -range "$@" \
    -o "$work/overlaps/$name.txt" -log "$work/overlaps/$name.log"
  expect_status "overlap-$name" 0
done
cp "$work/pieces/piece-3.txt" "$work/overlaps/copy-3.txt"
gzip -c "$work/pieces/piece-3.txt" >"$work/overlaps/piece-3.txt.gz"
same_variants="holds the same 3 variants as $work/pieces/piece-3.txt (the first: rs8 at 01:8000, alleles A T, alternate_ids SNP8): a variant must be in one piece only; if one is a copy of the other, name only one of them"
overlaps=(
  "ranges|$work/overlaps/A.txt $work/overlaps/B.txt|$work/overlaps/B.txt: holds 2 of its 5 variants also in $work/overlaps/A.txt (the first: rs6 at 01:6000, alleles G A, alternate_ids SNP6): a variant must be in one piece only; run one of the two again with a -range (or -snpid list) that leaves out the other's variants"
  "interleaved|$work/overlaps/I.txt $work/overlaps/J.txt|$work/overlaps/J.txt: holds its one variant also in $work/overlaps/I.txt (rs1 at 01:1000, alleles A G, alternate_ids SNP1)"
  "copy|$(echo "$work"/pieces/piece-{1..3}.txt) $work/overlaps/copy-3.txt|$work/overlaps/copy-3.txt: $same_variants"
  "compressed-copy|$(echo "$work"/pieces/piece-{1..3}.txt) $work/overlaps/piece-3.txt.gz|$work/overlaps/piece-3.txt.gz: $same_variants"
)
for case in "${overlaps[@]}"; do
  IFS='|' read -r name named expected <<<"$case"
  read -ra named <<<"$named"
  join_status "overlap-$name" "${named[@]}"
  expect_refused "overlap-$name" "$expected"
done

# A variant is its identifying columns, read as the delimiter of the results
# file has them (a comma-separated file quotes an identifier that holds a
# comma): the variant at 8000, with the alternate identifier "SNP8,b", is
# refused in two pieces, but a variant of the same identifiers and position
# with other alleles, from a piece's own genotype file, is another variant.
awk '$2 == "SNP8" { $2 = "SNP8,b" } { print }' "$data/cohort.gen" >"$work/overlaps/commas.gen"
awk '$2 == "SNP8,b" { $6 = "C"; print }' "$work/overlaps/commas.gen" >"$work/overlaps/other-allele.gen"
for format in csv tsv; do
  for piece in "X commas.gen 01:-8000" "Y other-allele.gen 01:-" "Z commas.gen 01:8000-"; do
    set -- $piece
    run "$format-$1" -data "$work/overlaps/$2" "${analysis[@]:2}" -range "$3" \
      -o "$work/overlaps/$1.$format" -log "$work/overlaps/$1.log"
    expect_status "$format-$1" 0
  done
  join_status "$format-other-alleles" "$work/overlaps/X.$format" "$work/overlaps/Y.$format"
  expect_status "$format-other-alleles" 0
  if [ "$(grep -c 'SNP8,b.*rs8.01.8000.A.[TC].' "$work/$format-other-alleles.txt")" != 2 ]; then
    fail "$format-other-alleles: the join does not hold both variants at 8000"
  fi
  join_status "$format-same" "$work/overlaps/X.$format" "$work/overlaps/Z.$format"
  expect_refused "$format-same" "$work/overlaps/Z.$format: holds 1 of its 3 variants also in $work/overlaps/X.$format (rs8 at 01:8000, alleles A T, alternate_ids SNP8,b)"
done

# A piece that failed at its start (its range holds no variant) leaves no
# results file, and one killed while it ran (here while it waits for its
# genotype file) leaves only its .tmp- file: the check names both, and
# nothing is joined.
run piece-4 "${analysis[@]}" -range 01:20000-30000 -o "$work/pieces/piece-4.txt"
expect_status piece-4 255
mkfifo "$work/waiting.gen"
# killed_while_running OUTPUT TEMPORARY SCREEN: a piece with -o OUTPUT that
# waits for its genotype file, killed once a file matching TEMPORARY (its
# temporary file) is there; its screen goes to SCREEN.
killed_while_running() {
  (cd "$data" && exec "$tamsel" -data "$work/waiting.gen" cohort.sample -summary_stats_only -o "$1") >"$3" 2>&1 &
  local killed=$!
  for _ in $(seq 1000); do
    compgen -G "$2" >/dev/null && break
    sleep 0.01
  done
  kill -9 $killed
  { wait $killed; } 2>/dev/null || true
}
killed_while_running "$work/pieces/piece-5.txt" "$work/pieces/piece-5.txt.tmp-*" "$work/piece-5.screen"
join_status refused "$work"/pieces/piece-{1..5}.txt
expect_refused refused "$work/pieces/piece-4.txt: is missing: the piece failed at its start or never ran; see its log" \
  "$work/pieces/piece-5.txt: stopped while it ran, killed or on an error (only $work/pieces/piece-5.txt.tmp-"
expect_no_screen refused "piece-3"

# A results file with a temporary file beside it is refused, naming both,
# whichever file's time is the newer (a copy made with cp -r has fresh
# times, and the older file may be copied last): the start times written in
# the files tell whether the run that stopped came before the complete one
# (remove its file) or after it. The killed piece's file was empty.
mkdir "$work/study"
cp "$work"/pieces/piece-{1..3}.txt "$work/study/"
sed -i 's/^#  started: .*/#  started: 2026-03-02 10:00:00/' "$work/study/piece-2.txt"
# stopped_run NAME START: a temporary file beside piece 2 whose run started at
# START and stopped after its first rows.
stopped_run() {
  grep -v '^# Completed successfully' "$work/study/piece-2.txt" |
    sed "s/^#  started: .*/#  started: $2/" >"$work/study/piece-2.txt.tmp-$1"
}
stopped_run Early1 "2026-03-01 10:00:00"
cp -r "$work/study" "$work/copied"
touch -d '1 hour ago' "$work/copied/piece-2.txt"
join_status copied "$work"/copied/piece-{1..3}.txt
expect_refused copied "$work/copied/piece-2.txt: $work/copied/piece-2.txt.tmp-Early1 beside it is left by an earlier run of the piece that stopped (started 2026-03-01 10:00:00; $work/copied/piece-2.txt started 2026-03-02 10:00:00 and completed): remove $work/copied/piece-2.txt.tmp-Early1"
rm "$work/copied/piece-2.txt.tmp-Early1"
join_status copied-mended "$work"/copied/piece-{1..3}.txt
expect_status copied-mended 0
expect_same_rows copied-mended "$work/copied-mended.txt" "$work/joined.txt"

rm "$work/study/piece-2.txt.tmp-Early1"
stopped_run Later1 "2026-03-03 10:00:00"
touch -d '1 hour ago' "$work/study/piece-2.txt.tmp-Later1"
cp "$work/pieces/piece-5.txt.tmp-"* "$work/study/piece-3.txt.tmp-Empty1"
grep -v '^# Completed successfully' "$work/pieces/piece-1.txt" >"$work/study/piece-1.txt"
cp "$work/study/piece-1.txt" "$work/study/piece-1.txt.tmp-Part01"
join_status leftovers "$work"/study/piece-{1..3}.txt
expect_refused leftovers \
  "$work/study/piece-1.txt: did not complete (no \"# Completed successfully\" line), and $work/study/piece-1.txt.tmp-Part01 beside it is left by a run of the piece that stopped: remove both" \
  "$work/study/piece-2.txt: $work/study/piece-2.txt.tmp-Later1 beside it is left by a later run of the piece that stopped (or still runs), killed or on an error (started 2026-03-03 10:00:00; $work/study/piece-2.txt, which completed, started 2026-03-02 10:00:00): remove $work/study/piece-2.txt.tmp-Later1, and if that run was to replace $work/study/piece-2.txt, see its log and run the piece again" \
  "$work/study/piece-3.txt: $work/study/piece-3.txt.tmp-Empty1 beside it is left by a run of the piece that stopped (or still runs), killed or on an error; $work/study/piece-3.txt completed: remove $work/study/piece-3.txt.tmp-Empty1"

# A results name too long for ".tmp-" and six characters (here 251 bytes,
# where the file system takes 255) is written through a temporary file of
# its start, cut before the "é" in whose second byte the 244 bytes that fit
# end: a piece so named that was killed leaves only that file, and the check
# names it. Pieces whose names begin alike share that start: a temporary
# file that records the -o of one of them is that piece's alone.
if [ "$(getconf NAME_MAX "$work")" = 255 ]; then
  start=$(printf 'p%.0s' {1..243})
  mkdir "$work/long" "$work/long-killed"
  killed_while_running "$work/long-killed/${start}é_5.txt" "$work/long-killed/*.tmp-*" "$work/long-5.screen"
  join_status long-killed "$work"/pieces/piece-{1,2}.txt "$work/long-killed/${start}é_5.txt"
  expect_refused long-killed "$work/long-killed/${start}é_5.txt: stopped while it ran, killed or on an error (only $work/long-killed/$start.tmp-"

  long=$work/long/${start}é
  for piece in "${pieces[@]}"; do
    set -- $piece
    run "long-$1" "${analysis[@]}" -range "$2" -o "${long}_$1.txt" -log "$work/long/$1.log"
    expect_status "long-$1" 0
  done
  mv "${long}_3.txt" "$work/long/complete-3.txt"
  grep -v '^# Completed successfully' "$work/long/complete-3.txt" >"$work/long/$start.tmp-Part03"
  join_status long-stopped "${long}"_{1..3}.txt
  expect_refused long-stopped "${long}_3.txt: stopped while it ran, killed or on an error (only $work/long/$start.tmp-Part03 is there)"
  expect_no_screen long-stopped "${long}_1.txt:"
  expect_no_screen long-stopped "${long}_2.txt:"
  cp "$work/long/complete-3.txt" "${long}_3.txt"
  join_status long-beside "${long}"_{1..3}.txt
  expect_refused long-beside "${long}_3.txt: $work/long/$start.tmp-Part03 beside it is left by a run of the piece that stopped"
  expect_no_screen long-beside "${long}_1.txt:"
  rm "$work/long/$start.tmp-Part03"
  join_status long-mended "${long}"_{1..3}.txt
  expect_status long-mended 0
  expect_same_rows long-mended "$work/long-mended.txt" "$work/joined.txt"
fi

# Chromosomes come in their genomic order, which is not that of their names
# in results (0X sorts before 10 as text): pieces of chromosomes 0X, 10 and
# 02, named in that order, give the rows of one run over a file that holds
# 02, 10 and X in turn.
mkdir "$work/chromosomes"
for chromosome in 02 10 0X; do
  awk -v c="$chromosome" '{ $1 = c } 1' "$data/cohort.gen" >"$work/chromosomes/chr$chromosome.gen"
  run "chromosome-$chromosome" -data "$work/chromosomes/chr$chromosome.gen" "${analysis[@]:2}" \
    -o "$work/chromosomes/chr$chromosome.txt" -log "$work/chromosomes/chr$chromosome.log"
  expect_status "chromosome-$chromosome" 0
done
cat "$work"/chromosomes/chr{02,10,0X}.gen >"$work/chromosomes/genome.gen"
run genome -data "$work/chromosomes/genome.gen" "${analysis[@]:2}" -o "$work/chromosomes/genome.txt"
expect_status genome 0
join_status chromosomes "$work"/chromosomes/chr{0X,10,02}.txt
expect_status chromosomes 0
if ! diff <(without_index "$work/chromosomes/genome.txt") <(without_index "$work/chromosomes.txt") \
  >"$work/chromosomes.diff"; then
  fail "chromosomes: the joined rows are not those of the run over chromosomes 02, 10 and X"
  sed 's/^/    | /' "$work/chromosomes.diff" | head -n 20
fi

finish
