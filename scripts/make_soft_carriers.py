#!/usr/bin/python3
"""Writes two studies of soft-called rare carriers, for timing the fits
over genotype probabilities (methods ml, em, newml) where a variant has one
to three carriers whose genotypes are uncertain:

  STEM-any.gen    60 variants, 1 to 3 carriers each, drawn among all the
                  samples
  STEM-cases.gen  60 variants, 1 to 3 carriers each, drawn among the cases
                  only (the likelihood has no maximum: separation)
  STEM.sample     the samples: age (C), site (D, three levels), status (B)

Every sample that is not a carrier is AA for certain; a carrier's row is
(0.5, 0.5, 0) or (0.4, 0.3, 0.3), in turn. Standard library only, fixed
seed: the same files every time.

The searches for the maximum of such fits are what these data time: run
each of -method ml, em and newml, and -method threshold (which fits no
mixture and reads the same files), on each set, e.g.

    python3 scripts/make_soft_carriers.py 5000 soft
    tamsel -data soft-any.gen soft.sample -pheno status -cov_names age site \
      -frequentist 1 -method ml -o ml.txt

and compare each method's whole-run time with threshold's, in pairs of
runs on one core.
Usage: make_soft_carriers.py SAMPLES STEM
"""
import math
import random
import sys

samples, stem = int(sys.argv[1]), sys.argv[2]
rng = random.Random(58)
ages, sites, status = [], [], []
for i in range(samples):
    age = round(rng.gauss(50, 10), 1)
    site = rng.choice(("s1", "s2", "s3"))
    logit = -0.8 + 0.03 * (age - 50) + {"s1": 0.0, "s2": 0.3, "s3": -0.3}[site]
    ages.append(age)
    sites.append(site)
    status.append(1 if rng.random() < 1 / (1 + math.exp(-logit)) else 0)
with open(stem + ".sample", "w") as out:
    out.write("ID_1 ID_2 missing age site status\n0 0 0 C D B\n")
    for i in range(samples):
        out.write("s%d s%d 0 %.1f %s %d\n" % (i + 1, i + 1, ages[i], sites[i], status[i]))
cases = [i for i in range(samples) if status[i] == 1]
soft = ("0.5 0.5 0", "0.4 0.3 0.3")
for name, pool in (("any", list(range(samples))), ("cases", cases)):
    with open("%s-%s.gen" % (stem, name), "w") as out:
        for v in range(60):
            carriers = rng.sample(pool, 1 + v % 3)
            rows = ["1 0 0"] * samples
            for k, i in enumerate(carriers):
                rows[i] = soft[(v + k) % 2]
            out.write("01 SNP%d rs%d %d A G %s\n" % (v + 1, v + 1, 1000 + v, " ".join(rows)))
