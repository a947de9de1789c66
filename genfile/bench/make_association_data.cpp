// Writes the data of the association benchmark (scripts/bench.sh): a BGEN
// file (layout 2, 8-bit probabilities, zlib) of imputed-looking genotypes
// and its sample file with a binary and a continuous phenotype and the
// covariates age (continuous) and site (three levels). The same arguments
// always give the same files.
//
//   make_association_data SAMPLES VARIANTS STEM [uncertain|rare]
//
// writes STEM.bgen and STEM.sample. With "uncertain", every second variant
// (the second, fourth, ...) gives every sample three probabilities above 0,
// as imputation does where no genotype is sure. With "rare", every variant
// has an allele frequency between 3e-5 and 2e-4, as most variants of an
// imputed panel do, 2% of the samples are called with a certainty of 0.9
// to 1, and the sample file has six covariates: age, site, male and three
// principal components.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "bgen_writing.hpp"

namespace {

// The 8-bit probabilities of genotype g (0, 1, 2) called with the given
// certainty, the rest on a neighbouring genotype; the third probability is
// what the first two leave.
void imputed_call(int g, double certainty, bool toward_lower, unsigned char* out) {
  int probabilities[3] = {0, 0, 0};
  int const main = int(std::lround(certainty * 255));
  int const neighbour = g == 0 ? 1 : (g == 2 ? 1 : (toward_lower ? 0 : 2));
  probabilities[g] = main;
  probabilities[neighbour] = 255 - main;
  out[0] = static_cast<unsigned char>(probabilities[0]);
  out[1] = static_cast<unsigned char>(probabilities[1]);
}

// The 8-bit probabilities of genotype g with at most the given certainty
// (and at most 250/255), the rest spread over the two other genotypes,
// each of which keeps at least 1/255.
void uncertain_call(int g, double certainty, bool toward_lower, unsigned char* out) {
  int probabilities[3] = {0, 0, 0};
  int const main = std::min(250, int(std::lround(certainty * 255)));
  int const rest = 255 - main;
  int const far_share = std::max(1, rest / 4);
  int const neighbour = g == 0 ? 1 : (g == 2 ? 1 : (toward_lower ? 0 : 2));
  int const far = 3 - g - neighbour;
  probabilities[g] = main;
  probabilities[neighbour] = rest - far_share;
  probabilities[far] = far_share;
  out[0] = static_cast<unsigned char>(probabilities[0]);
  out[1] = static_cast<unsigned char>(probabilities[1]);
}

}  // namespace

int main(int argc, char** argv) {
  bool const uncertain = argc == 5 && std::string(argv[4]) == "uncertain";
  bool const rare = argc == 5 && std::string(argv[4]) == "rare";
  if (argc != 4 && !uncertain && !rare) {
    std::cerr << "usage: make_association_data SAMPLES VARIANTS STEM [uncertain|rare]\n";
    return 2;
  }
  int const samples = std::atoi(argv[1]);
  int const variants = std::atoi(argv[2]);
  std::string const stem = argv[3];
  if (samples < 1 || variants < 1) {
    std::cerr << "make_association_data: SAMPLES and VARIANTS must be positive\n";
    return 2;
  }
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> uniform(0, 1);
  std::normal_distribution<double> normal(0, 1);

  // Covariates, and a liability carried by both phenotypes; the genotype
  // effect comes from the first variant, whose calls are kept.
  std::vector<double> age(std::size_t(samples), 0);
  std::vector<int> site(std::size_t(samples), 0);
  for (int i = 0; i < samples; ++i) {
    age[std::size_t(i)] = std::round((20 + 60 * uniform(rng)) * 10) / 10;
    site[std::size_t(i)] = int(uniform(rng) * 3);
  }
  // The further covariates of "rare": male ("yes", 1) or not ("no", 0), and three
  // principal components.
  std::vector<int> sex(std::size_t(samples), 0);
  std::vector<std::array<double, 3>> components(static_cast<std::size_t>(samples));
  if (rare) {
    for (int i = 0; i < samples; ++i) {
      sex[std::size_t(i)] = uniform(rng) < 0.5 ? 1 : 0;
      for (double& c : components[std::size_t(i)]) {
        c = std::round(normal(rng) * 1e5) / 1e6;
      }
    }
  }

  std::string body;
  std::vector<unsigned char> values(std::size_t(2 * samples));
  std::vector<int> first_calls(std::size_t(samples), 0);
  for (int v = 0; v < variants; ++v) {
    double const frequency = rare ? 3e-5 + 1.7e-4 * uniform(rng) : 0.02 + 0.48 * uniform(rng);
    // The share of samples called with certainty, and the least certainty
    // of the others.
    double const quality = rare ? 0.98 : 0.3 + 0.7 * uniform(rng);
    double const least_certainty = rare ? 0.9 : 0.5;
    bool const all_uncertain = uncertain && v % 2 == 1;
    for (int i = 0; i < samples; ++i) {
      int const g = int(uniform(rng) < frequency) + int(uniform(rng) < frequency);
      double certainty = 1.0;
      if (uniform(rng) > quality) {
        certainty = least_certainty + (1 - least_certainty) * uniform(rng);
      }
      bool const toward_lower = uniform(rng) < 0.5;
      if (all_uncertain) {
        uncertain_call(g, certainty, toward_lower, &values[std::size_t(2 * i)]);
      } else {
        imputed_call(g, certainty, toward_lower, &values[std::size_t(2 * i)]);
      }
      if (v == 0) {
        first_calls[std::size_t(i)] = g;
      }
    }
    std::string const data = bench::probability_data(std::uint32_t(samples), values);
    std::string const id = std::to_string(v + 1);
    bench::put_variant(body, id, std::uint32_t(1000 + 10 * v), bench::zlib_compress(data), data.size());
  }
  std::ofstream bgen(stem + ".bgen", std::ios::binary);
  bgen << bench::bgen_file(std::uint32_t(variants), std::uint32_t(samples), body);

  std::ofstream sample(stem + ".sample");
  if (rare) {
    sample << "ID_1 ID_2 missing age site male pc1 pc2 pc3 status level\n0 0 0 C D D C C C B P\n";
  } else {
    sample << "ID_1 ID_2 missing age site status level\n0 0 0 C D B P\n";
  }
  char const* const sites[] = {"north", "centre", "south"};
  for (int i = 0; i < samples; ++i) {
    std::size_t const k = std::size_t(i);
    double liability = -0.4 + 0.25 * first_calls[k] + 0.02 * (age[k] - 50) + 0.3 * site[k];
    if (rare) {
      liability += 0.2 * (sex[k] == 1) + 0.5 * components[k][0];
    }
    int const status = uniform(rng) < 1 / (1 + std::exp(-liability)) ? 1 : 0;
    double const level = liability + normal(rng);
    char line[256];
    if (rare) {
      std::array<double, 3> const& c = components[k];
      std::snprintf(line, sizeof line, "S%05d S%05d 0 %.1f %s %s %.6f %.6f %.6f %d %.4f\n", i + 1, i + 1, age[k],
                    sites[site[k]], sex[k] == 1 ? "yes" : "no", c[0], c[1], c[2], status, level);
    } else {
      std::snprintf(line, sizeof line, "S%05d S%05d 0 %.1f %s %d %.4f\n", i + 1, i + 1, age[k], sites[site[k]], status,
                    level);
    }
    sample << line;
  }
  if (!bgen || !sample) {
    std::cerr << "make_association_data: could not write " << stem << ".bgen or .sample\n";
    return 1;
  }
  return 0;
}
