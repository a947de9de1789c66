// Sums of many terms that take only a few values, added one at a time in a
// given order with the rounding of each addition, as a plain loop adds
// them, without visiting every term: a logistic fit whose design has only
// a few distinct rows (an intercept and the genotype calls of one variant)
// sums its log-likelihood so, and gets the number that a loop over the
// samples gives, bit for bit.
#ifndef CORE_ORDERED_SUM_HPP
#define CORE_ORDERED_SUM_HPP

#include <cstddef>
#include <cstdint>
#include <vector>

namespace core {

// The category of each term, in the order of the additions, with the
// number of terms of each category before every block of `block` terms.
class OrderedCategories {
public:
  static constexpr int max_categories = 8;
  static constexpr std::ptrdiff_t block = 16;

  // Room for the categories of n terms, to be written through category()
  // and then counted by count(). Never throws but for memory.
  void resize(std::ptrdiff_t n, int categories);
  std::uint8_t* category() { return m_category.data(); }
  // Counts the terms of each category before every block (each category
  // below categories(), at most max_categories). Never throws.
  void count();
  // resize, the categories copied from category[0..n-1], and count.
  void assign(std::uint8_t const* category, std::ptrdiff_t n, int categories);

  std::ptrdiff_t size() const { return std::ptrdiff_t(m_category.size()); }
  int categories() const { return m_categories; }
  std::uint8_t const* category() const { return m_category.data(); }
  // The number of terms of each category before block b (categories()
  // entries), b = 0 to size() / block.
  std::int32_t const* counts_before(std::ptrdiff_t b) const { return m_counts.data() + b * m_categories; }

private:
  int m_categories = 0;
  std::vector<std::uint8_t> m_category;
  std::vector<std::int32_t> m_counts;
};

// ((0 + values[c_0]) + values[c_1]) + ... + values[c_{n-1}], c_i the
// category of term i, each addition rounded to nearest as a loop over the
// terms in order rounds it: bit for bit that loop's result. Where all the
// values are finite and of one sign, the additions between two powers of
// two that the running sum passes are taken together, in whole blocks where
// they can be (found by bisection): while the sum stays between two powers of two, each addition
// of a value moves it by that value rounded to the sum's unit in the last
// place (unless the value lies exactly halfway between two such units,
// where the rounding depends on the sum: those additions are made one by
// one). Otherwise the terms are added one by one. values holds
// categories() values. Never throws.
double sum_in_order(double const* values, OrderedCategories const& terms);

}  // namespace core

#endif
