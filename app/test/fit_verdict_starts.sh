#!/usr/bin/env bash
# Verdicts of fits whose start lies far from where they end: a fit of a
# variant's samples starts from that of all samples less the few left out,
# and newml's climbs from the null model; neither start may decide the
# verdict. Each folder of data/verdict_starts holds one variant, and
# references.txt the verdict decided outside the program
# (make_references.py: linear programmes over the rows each method fits,
# and the profile likelihood as a genetic parameter runs off):
# - left_out_case, small_left_out: the one sample that a variant leaves out
#   (no data; no call) is the only case of a covariate level, so the
#   variant's samples are separated though all samples are not;
# - newml_rec_plateau, newml_interaction_plateau: the likelihood rises to a
#   plateau at infinity, above every finite point the climbs reach.
# newml's are run at the default and at a tight tolerance: the verdict is
# the data's.
# Arguments: $1 the tamsel binary, $2 the app/test/data folder.
fixtures=verdict_starts
source "$(dirname "$0")/run_common.bash"

tight=(-tolerance 1e-9 -max_iterations 500)
declare -A options=(
  [left_out_case]="-pheno status -method expected -frequentist 1 -cov_names x1 x2 grp"
  [small_left_out]="-pheno status -method threshold -frequentist 1 -cov_names x1 x2 grp -lower_sample_limit 10"
  [newml_rec_plateau]="-pheno pheno_bin -method newml -frequentist 3 -cov_names age site"
  [newml_interaction_plateau]="-pheno pheno -method newml -frequentist 1 -interaction age -cov_names age sex"
)

while read -r folder rsid model verdict; do
  [ "$verdict" = separated ] || fail "$folder: make_references.py did not find the separation"
  tolerances=default
  [[ "${options[$folder]}" == *newml* ]] && tolerances="default tight"
  for tolerance in $tolerances; do
    extra=()
    [ $tolerance = default ] || extra=("${tight[@]}")
    name=$folder-$tolerance
    run_folder=$data/$folder run "$name" -data v.gen s.sample ${options[$folder]} "${extra[@]}" -o "$work/$name.txt"
    expect_status "$name" 0
    # Separated, and no value printed of the model but its log-likelihood.
    check_results "$name" \
      "'frequentist_$model:model_not_fit:separation' in v('$rsid', 'comment').split(';') or \
       'frequentist_$model:model_fit_error:separation' in v('$rsid', 'comment').split(';')" \
      "'failed_to_converge' not in v('$rsid', 'comment')" \
      "all(missing('$rsid', c) for c in columns if c.startswith('frequentist_$model') and 'pvalue' in c)"
  done
done < <(grep -v '^#' "$data/references.txt")

finish
