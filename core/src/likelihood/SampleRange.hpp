// Sample sets of the likelihood-model tests. A set is a list of half-open
// ranges [begin, end) of sample indices; indices run over all cohorts in
// cohort order (sample i of a cohort has index i plus the sizes of the
// cohorts before it). The lists built here are canonical: sorted, disjoint,
// and with a gap of at least one index between neighbours.
#ifndef CORE_SAMPLERANGE_HPP
#define CORE_SAMPLERANGE_HPP

#include <vector>

namespace core {

class SampleRange {
public:
  // [begin, end); end must not be less than begin (an internal invariant:
  // every caller knows the order of its bounds). begin == end is empty.
  SampleRange(int begin, int end);

  int begin() const { return m_begin; }
  int end() const { return m_end; }
  int size() const { return m_end - m_begin; }

private:
  int m_begin;
  int m_end;
};

// By begin, then by end: [2, 5) < [2, 7) < [3, 4).
bool operator<(SampleRange const& left, SampleRange const& right);
bool operator==(SampleRange const& left, SampleRange const& right);
bool operator!=(SampleRange const& left, SampleRange const& right);

namespace impl {
// The union of a list of ranges (in any order, overlapping or not) and one
// more range, as a new canonical list without empty ranges. The argument
// list is not changed.
std::vector<SampleRange> union_ranges(std::vector<SampleRange> const& ranges, SampleRange const& range);

// The samples in both canonical lists, as a new canonical list, in one
// linear pass. Touching ranges such as [0, 5) and [5, 9) share no sample.
std::vector<SampleRange> intersect_ranges(std::vector<SampleRange> const& a, std::vector<SampleRange> const& b);

// The sum of the range sizes: the number of samples of a canonical list.
int count_range(std::vector<SampleRange> const& ranges);

// Adds sample i, which lies past every sample of a canonical list built in
// order, to it: to the last range where i ends it, else as a range of its
// own.
void append_sample(std::vector<SampleRange>* ranges, int i);

// The samples of a fixed set that are among those given at each call, as
// intersect_ranges forms them; formed again only when the given samples
// differ from the last call's (from variant to variant they change only
// where genotypes are missing).
class SetIntersection {
public:
  explicit SetIntersection(std::vector<SampleRange> const& set) : m_set(set) {}
  // The intersection, valid until the next call.
  std::vector<SampleRange> const& with(std::vector<SampleRange> const& samples);
  // The samples of the last intersection one by one, in order: a loop over
  // a set of many short ranges (the cases among the samples, say) then
  // takes no turn of its own per range.
  std::vector<int> const& listed();
  // For each sample of listed(), the index of its range in the intersection.
  std::vector<int> const& listed_ranges();
  // Whether the last intersection's ranges are short enough, on average,
  // for a loop over its samples to take them from listed().
  bool fragmented() const;
  // The number of samples of the last intersection (count_range of it,
  // counted once for all the calls that ask).
  int count() const { return m_count; }

private:
  std::vector<SampleRange> const m_set;
  std::vector<SampleRange> m_samples;
  std::vector<SampleRange> m_result;
  int m_count = 0;
  std::vector<int> m_listed;
  std::vector<int> m_listed_ranges;
  bool m_formed = false;
  bool m_listed_formed = false;
};

// Calls visit(i) for each sample i of the last intersection, in order.
template <typename Visit>
void for_each_sample(SetIntersection& intersection, std::vector<SampleRange> const& ranges, Visit const& visit) {
  if (intersection.fragmented()) {
    for (int i : intersection.listed()) {
      visit(i);
    }
    return;
  }
  for (SampleRange const& range : ranges) {
    for (int i = range.begin(); i < range.end(); ++i) {
      visit(i);
    }
  }
}
}  // namespace impl
}  // namespace core

#endif
