#!/usr/bin/env bash
# Genotype files that name their samples (a VCF header, a .fam file, a
# dosage header, a HapMap header) are compared with the sample file, row by
# row: another order is refused with both files, the row and both names,
# and the same files in the right order run. Files that name no samples
# are said, once each, not to be checked. Chromosomes written "chr1",
# "chrX", "chrM" read as 1, X and MT in every reader and in -range; a
# chromosome still not recognised is read as NA with one warning per file.
fixtures=bed_dosage_haps
source "$(dirname "$0")/run_common.bash"

vcf=../vcf/gt.vcf
summary=(-summary_stats_only)
# The fixtures' sample file backwards (samples s8 to s1), with s1 renamed,
# and with family IDs f1 to f8 as ID_1; the binary PED set with those
# family IDs, and the VCF with ID_1 and ID_2 joined by "_" as its names.
{ head -n 2 "$data/samples.sample"; tail -n +3 "$data/samples.sample" | tac; } >"$work/reversed.sample"
sed '3s/^s1 s1 /x1 x1 /' "$data/samples.sample" >"$work/renamed.sample"
awk 'NR > 2 { $1 = "f" substr($2, 2) } { print }' "$data/samples.sample" >"$work/family.sample"
cp "$data/calls.bed" "$data/calls.bim" "$work/"
awk 'BEGIN { OFS = "\t" } { $1 = "f" substr($2, 2); print }' "$data/calls.fam" >"$work/calls.fam"
sed -E '/^#CHROM/s/\ts([0-9])/\tf\1_s\1/g' "$data/$vcf" >"$work/joined.vcf"

# Each file that names its samples, against the reversed sample file: the
# run is refused naming the first sample that differs; with the fixtures'
# own sample file (in the right order) it runs. A HapMap file holds no
# genotypes to read, so its run stops at the first variant, after the check.
while IFS='|' read -r name file filetype names_file stored; do
  run "$name-reversed" -data "$file" "$work/reversed.sample" -filetype "$filetype" "${summary[@]}" \
    -o "$work/$name-reversed.txt"
  expect_status "$name-reversed" 255
  expect_screen "$name-reversed" "!! Error: the samples of the genotype file \"$names_file\" and of the sample file \"$work/reversed.sample\" differ.
!! The 1st sample is $stored in \"$names_file\" but ID_1 \"s8\", ID_2 \"s8\" in \"$work/reversed.sample\".
!! The two files hold the same samples, but in another order.
!! Both files must list the same samples in the same order.
!! Quitting."
  [ ! -e "$work/$name-reversed.txt" ] || fail "$name-reversed: a refused run wrote results"

  run "$name-in-order" -data "$file" samples.sample -filetype "$filetype" "${summary[@]}" -o "$work/$name-in-order.txt"
  expect_no_screen "$name-in-order" "differ."
  expect_no_screen "$name-in-order" "could not be checked"
  if [ "$filetype" = hapmap_haplotypes ]; then
    expect_status "$name-in-order" 255
    expect_screen "$name-in-order" "!! Error reading genotype calls for SNP 1 (rs1500)  in cohort 1."
  else
    expect_status "$name-in-order" 0
  fi
done <<EOF
vcf|$vcf|vcf|$vcf|"s1"
binary-ped|calls.bed|binary_ped|calls.fam|FID "0", IID "s1"
dosage|calls.dosage|dosage|calls.dosage|"s1"
hapmap|hapmap.txt|hapmap_haplotypes|hapmap.txt|"s1"
EOF

# Names that differ in more than their order: the message gives the rule.
run vcf-renamed -data "$vcf" "$work/renamed.sample" "${summary[@]}" -o "$work/vcf-renamed.txt"
expect_status vcf-renamed 255
expect_screen vcf-renamed "!! The 1st sample is \"s1\" in \"$vcf\" but ID_1 \"x1\", ID_2 \"x1\" in \"$work/renamed.sample\".
!! A sample's name in the genotype file must be its ID_1 or ID_2, or the two joined by \"_\".
!! Both files must list the same samples in the same order."
run fam-renamed -data calls.bed "$work/renamed.sample" "${summary[@]}" -o "$work/fam-renamed.txt"
expect_status fam-renamed 255
expect_screen fam-renamed "!! The 1st sample is FID \"0\", IID \"s1\" in \"calls.fam\" but ID_1 \"x1\", ID_2 \"x1\" in \"$work/renamed.sample\".
!! A sample's IID in the .fam file must be its ID_1 or ID_2."

# The other forms of a matching name: a .fam file's FID and IID as ID_1
# and ID_2, and VCF names that join ID_1 and ID_2 with "_".
run fam-family-ids -data "$work/calls.bed" "$work/family.sample" "${summary[@]}" -o "$work/fam-family-ids.txt"
expect_status fam-family-ids 0
run vcf-joined -data "$work/joined.vcf" "$work/family.sample" "${summary[@]}" -o "$work/vcf-joined.txt"
expect_status vcf-joined 0

# Files that name no samples are not checked, and the screen and the log
# say so once for each file.
run gen-unchecked -data calls_twin.gen samples.sample "${summary[@]}" -o "$work/gen-unchecked.txt" \
  -log "$work/gen-unchecked.log"
expect_status gen-unchecked 0
note='Note: the sample order of the genotype file "calls_twin.gen" could not be checked against the sample file "samples.sample": the file does not name its samples.'
for where in "$work/gen-unchecked.screen" "$work/gen-unchecked.log"; do
  [ "$(grep -cxF "$note" "$where")" = 1 ] || fail "gen-unchecked: $where does not say once that the order was not checked"
done
run brindle-unchecked -data phased_legend.haps samples.sample -filetype brindle_haplotypes "${summary[@]}" \
  -o "$work/brindle-unchecked.txt"
expect_status brindle-unchecked 0
expect_screen brindle-unchecked 'Note: the sample order of the genotype file "phased_legend.haps" could not be checked'

# A VCF whose chromosomes are written "chr1" and "chrX" gives the rows of
# the plain one (chromosomes written "01" and "0X"), and -range takes
# "chr1" as it takes "1".
sed -E 's/^(1|X)\t/chr\1\t/; s/^##contig=<ID=/##contig=<ID=chr/' "$data/$vcf" >"$work/chr.vcf"
run plain -data "$vcf" samples.sample "${summary[@]}" -o "$work/plain.txt"
expect_status plain 0
run chr -data "$work/chr.vcf" samples.sample "${summary[@]}" -o "$work/chr.txt"
expect_status chr 0
expect_same_rows chr "$work/chr.txt" "$work/plain.txt"
expect_no_screen chr "WARNING"
[ "$(rows "$work/chr.txt" | awk '$3 == "01"' | wc -l)" = 4 ] || fail "chr: the rows on chromosome 1 are not written 01"
while IFS='|' read -r name file range; do
  run "$name" -data "$file" samples.sample -range "$range" "${summary[@]}" -o "$work/$name.txt"
  expect_status "$name" 0
done <<EOF
range-plain|$vcf|1:1500-3500
range-chr|$work/chr.vcf|chr1:1500-3500
range-chr-on-plain|$vcf|chr1:1500-3500
EOF
expect_same_rows range-chr "$work/range-chr.txt" "$work/range-plain.txt"
expect_same_rows range-chr-on-plain "$work/range-chr-on-plain.txt" "$work/range-plain.txt"
[ "$(rows "$work/range-plain.txt" | wc -l)" = 3 ] || fail "range-plain: not the header and two rows (rs2000, rs3000)"

# A chromosome that is still not recognised is read as NA, with one
# warning for the file naming the first such text.
sed -E '10s/^1\t/chrUn\t/; 11s/^1\t/chrUn\t/; 12s/^1\t/chrZ\t/' "$data/$vcf" >"$work/unknown.vcf"
run unknown -data "$work/unknown.vcf" samples.sample "${summary[@]}" -o "$work/unknown.txt"
expect_status unknown 0
expect_screen unknown "!! WARNING: the chromosome \"chrUn\" in the genotype file \"$work/unknown.vcf\" is not recognised (chromosomes are 1 to 22, X, Y, XY and MT, or M, each also after \"chr\").
!! Its variants, and those of any other unrecognised chromosome in this file, are read with chromosome NA."
[ "$(grep -c 'WARNING: the chromosome' "$work/unknown.screen")" = 1 ] || fail "unknown: not one warning"
[ "$(rows "$work/unknown.txt" | awk '$3 == "NA"' | wc -l)" = 3 ] || fail "unknown: not three rows on chromosome NA"

finish
