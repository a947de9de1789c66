"""What the cohort writers with planted effects (bayesian/make_cohort.py,
mpheno/make_cohort.py) share: drawing the genotypes and writing them as a
GEN file in which every third variant is imputed. Every draw comes from the
caller's random generator, in a fixed order, so a fixed seed writes
identical files."""
import os


def draw_genotypes(rng, samples, variants, fixed):
    """Genotype counts (0, 1, 2) per variant and sample, variants numbered
    from 1; `fixed` maps a variant number to a function of the sample index
    giving its genotype, the others have minor allele frequencies drawn
    from 0.05 to 0.5."""
    genotypes = []
    for v in range(1, variants + 1):
        if v in fixed:
            genotypes.append([fixed[v](i) for i in range(samples)])
        else:
            f = 0.05 + 0.45 * rng.random()
            genotypes.append([int(rng.random() < f) + int(rng.random() < f) for _ in range(samples)])
    return genotypes


def probabilities(rng, g, imputed):
    """A known genotype has probability 1; an imputed call carries 70% to
    100% of its probability, the rest on a neighbouring genotype."""
    if not imputed:
        p = [0, 0, 0]
        p[g] = 1
        return p
    certainty = round(0.7 + 0.3 * rng.random(), 2)
    p = [0.0, 0.0, 0.0]
    p[g] = certainty
    p[1 if g != 1 else rng.choice([0, 2])] += 1 - certainty
    return p


def fmt(x, digits=2):
    text = "%.*f" % (digits, x)
    return text.rstrip("0").rstrip(".") if "." in text else text


def write_gen(rng, folder, genotypes):
    """cohort.gen in `folder`: chromosome 01, rsid rs<v> at position 1000 v."""
    with open(os.path.join(folder, "cohort.gen"), "w") as out:
        for v, gs in enumerate(genotypes, start=1):
            fields = ["01", "SNP%d" % v, "rs%d" % v, str(1000 * v), "A", "G"]
            for g in gs:
                fields.extend(fmt(x) for x in probabilities(rng, g, v % 3 == 0))
            out.write(" ".join(fields) + "\n")
