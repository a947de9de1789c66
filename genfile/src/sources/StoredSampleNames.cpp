/*
 * Checks whether the sample names stored with genotype data agree with the two ID columns of a
 * sample list. One check goes row by row and finds the first mismatch; the other disregards order
 * and asks whether names and rows can be paired off. In both, a name may equal either ID or, when
 * no family IDs are stored, the two joined by an underscore.
 */
#include "genfile/sources/StoredSampleNames.hpp"

#include <algorithm>
#include <unordered_map>

namespace genfile {
namespace impl {
namespace {
// Compares in place without building the joined string. The length test comes first and guarantees
// that the position of the underscore exists: "F1_S2" matches "F1" and "S2".
bool is_joined(std::string const& name, std::string const& id_1, std::string const& id_2) {
  return name.size() == id_1.size() + 1 + id_2.size() && name.compare(0, id_1.size(), id_1) == 0 &&
         name[id_1.size()] == '_' && name.compare(id_1.size() + 1, std::string::npos, id_2) == 0;
}
}  // namespace
}  // namespace impl

bool StoredSampleNames::names_row(std::size_t i, std::string const& id_1, std::string const& id_2) const {
  std::string const& name = names[i];
  if (name == id_1 || name == id_2) {
    return true;
  }
  // For a .fam file the pair FID, IID = ID_1, ID_2 implies IID = ID_2,
  // matched above.
  return family_ids.empty() && impl::is_joined(name, id_1, id_2);
}

std::string StoredSampleNames::describe(std::size_t i) const {
  if (family_ids.empty()) {
    return "\"" + names[i] + "\"";
  }
  return "FID \"" + family_ids[i] + "\", IID \"" + names[i] + "\"";
}

boost::optional<std::size_t> find_first_sample_out_of_order(StoredSampleNames const& stored,
                                                            std::vector<std::string> const& id_1,
                                                            std::vector<std::string> const& id_2) {
  // Only the rows present in all three lists are compared, so a result of none does not say that
  // the lengths agree.
  std::size_t const n = std::min({stored.names.size(), id_1.size(), id_2.size()});
  for (std::size_t i = 0; i < n; ++i) {
    if (!stored.names_row(i, id_1[i], id_2[i])) {
      return i;
    }
  }
  return boost::none;
}

bool hold_the_same_samples(StoredSampleNames const& stored, std::vector<std::string> const& id_1,
                           std::vector<std::string> const& id_2) {
  std::size_t const n = stored.names.size();
  if (id_1.size() != n || id_2.size() != n) {
    return false;
  }
  // Every text a stored name may equal, with the rows (ascending) it
  // stands for; the rows are then handed out first come, first served.
  struct Candidates {
    std::vector<std::size_t> rows;
    std::size_t next = 0;
  };
  std::unordered_map<std::string, Candidates> by_text;
  auto const add = [&by_text](std::string const& text, std::size_t row) {
    std::vector<std::size_t>& rows = by_text[text].rows;
    // Equal IDs, or a joined text seen before, would list a row twice; rows are added in ascending
    // order, so looking at the last is enough.
    if (rows.empty() || rows.back() != row) {
      rows.push_back(row);
    }
  };
  for (std::size_t row = 0; row < n; ++row) {
    add(id_1[row], row);
    add(id_2[row], row);
    if (stored.family_ids.empty()) {
      add(id_1[row] + "_" + id_2[row], row);
    }
  }
  std::vector<bool> taken(n, false);
  for (std::string const& name : stored.names) {
    auto const found = by_text.find(name);
    if (found == by_text.end()) {
      return false;
    }
    Candidates& candidates = found->second;
    // A row is listed under up to three texts and may have been taken through another one. Taken
    // rows stay taken, so next only moves forward.
    while (candidates.next < candidates.rows.size() && taken[candidates.rows[candidates.next]]) {
      ++candidates.next;
    }
    if (candidates.next == candidates.rows.size()) {
      return false;
    }
    taken[candidates.rows[candidates.next]] = true;
  }
  // Each of the n names took a different one of the n rows, so none is left over.
  return true;
}
}  // namespace genfile
