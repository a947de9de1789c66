#include "numerics/ordered_sum.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The sum as a loop takes it, one addition at a time in order.
double loop_sum(std::vector<double> const& values, std::vector<std::uint8_t> const& category) {
  double total = 0;
  for (std::uint8_t const c : category) {
    total += values[c];
  }
  return total;
}

bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Random orders of random values against the loop, bit for bit: values of
// one sign (the blocks taken together), of both signs and not finite (the
// loop itself), and dyadic values, which lie halfway between two units of
// the running sum again and again (those additions one by one).
TEST(OrderedSum, SumsAsTheLoopDoes) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> uniform(0, 1);
  struct Case {
    char const* name;
    std::function<double(int)> value;  // of category k
  };
  double const inf = std::numeric_limits<double>::infinity();
  std::vector<Case> const cases = {
      {"negative", [&](int) { return -std::exp(-8 * uniform(rng)) * 3; }},
      {"positive", [&](int) { return uniform(rng) * 1e-3; }},
      {"wide range", [&](int k) { return -std::ldexp(uniform(rng), 20 * k - 60); }},
      {"dyadic", [&](int k) { return -std::ldexp(double(1 + int(uniform(rng) * 7)), -k); }},
      {"halves", [&](int k) { return k % 2 ? -0.5 : -1.5; }},
      {"zeros", [&](int k) { return k % 2 ? -0.0 : -1e-300; }},
      {"both signs", [&](int k) { return k % 2 ? uniform(rng) : -uniform(rng); }},
      {"not finite", [&](int k) { return k == 1 ? -inf : -uniform(rng); }},
  };
  for (Case const& c : cases) {
    for (int const K : {1, 2, 6, 8}) {
      for (std::ptrdiff_t const n : {0, 1, 3, 63, 64, 65, 1000, 3001, 20000}) {
        std::vector<double> values;
        for (int k = 0; k < K; ++k) {
          values.push_back(c.value(k));
        }
        std::vector<std::uint8_t> category(static_cast<std::size_t>(n));
        for (auto& x : category) {
          x = std::uint8_t(std::min(K - 1, int(uniform(rng) * K)));
        }
        core::OrderedCategories terms;
        terms.assign(category.data(), n, K);
        double const expected = loop_sum(values, category);
        double const got = core::sum_in_order(values.data(), terms);
        EXPECT_TRUE(same_bits(got, expected) || (std::isnan(got) && std::isnan(expected)))
            << c.name << " K=" << K << " n=" << n << ": " << got << " vs " << expected;
      }
    }
  }
}

}  // namespace
