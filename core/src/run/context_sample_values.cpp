// Checks of the phenotype and covariate values that a run uses, made once
// the sample tables are read and before the first variant: values that look
// like a missing code, and phenotypes that leave the tests nothing to compare.
#include <algorithm>
#include <cmath>
#include <set>

#include "core/Method.hpp"
#include "core/context.hpp"
#include "core/parameters.hpp"
#include "genfile/samples/FromFileCohortIndividualSource.hpp"
#include "genfile/string_utils/conversion.hpp"
#include "genfile/string_utils/string_utils.hpp"

namespace core {

void context::warn_of_minus_nine_values() const {
  std::vector<std::string> const missing_values =
      genfile::FromFileCohortIndividualSource::parse_missing_values(params.missing_code);
  if (std::find(missing_values.begin(), missing_values.end(), "-9") != missing_values.end()) {
    return;
  }
  std::vector<std::string> columns = phenotypes_in_use();
  for (int k : params.covariate_columns) {
    columns.push_back(covariate_names[std::size_t(k - 1)]);
  }
  genfile::CohortIndividualSource::ColumnSpec const spec = m_sample_sources[0]->get_column_spec();
  std::set<std::size_t> warned;
  for (std::string const& name : columns) {
    // A phenotype that is no column is refused when the phenotype is chosen.
    if (!spec.check_for_column(name)) {
      continue;
    }
    std::size_t const i = spec.find_column(name);
    if (!spec[i].is_continuous() || !warned.insert(i).second) {
      continue;
    }
    genfile::CrossCohortCovariateValueMapping const& mapping = *m_value_mappings[i];
    auto const where = mapping.histogram().find(genfile::VariantEntry(-9.0));
    if (where == mapping.histogram().end()) {
      continue;
    }
    params.tee << "\n!! WARNING: the continuous " << (spec[i].is_covariate() ? "covariate" : "phenotype") << " \""
               << name << "\" holds -9 for " << where->second << " of the "
               << (mapping.get_number_of_unmapped_values() + mapping.get_number_of_missing_values())
               << " samples; -9 is not among the missing-value codes ("
               << (missing_values.empty() ? std::string("none") : genfile::string_utils::join(missing_values, ","))
               << "), so it enters the analysis as a number.\n"
               << "!! " << genfile::FromFileCohortIndividualSource::minus_nine_advice(missing_values) << "\n";
  }
}

int context::check_tested_phenotype_values() const {
  if (flag("summary_stats_only") || (params.frequentist.empty() && params.bayesian.empty())) {
    return 1;
  }
  // The covariates whose missing values keep a sample out of the tests.
  // Method newml gives a discrete covariate of a single level no column, so
  // there its missing values keep no sample out.
  bool const newml = params.method == METHOD_NEWML;
  std::vector<std::size_t> slots;
  std::vector<std::string> names;
  for (int k : params.covariate_columns) {
    std::size_t const c = std::size_t(k - 1);
    if (newml && covariate_types[c] == "D" &&
        m_value_mappings[covariate_columns[c]]->get_number_of_distinct_mapped_values() < 2) {
      continue;
    }
    slots.push_back(std::size_t(k));
    names.push_back(covariate_names[c]);
  }
  std::string const covariates =
      names.empty() ? "" : " and for every chosen covariate (" + genfile::string_utils::join(names, ", ") + ")";
  std::uint64_t left = 0;
  for (genfile::CohortIndividualSource const* source : m_sample_sources) {
    left += source->get_number_of_individuals();
  }
  genfile::CohortIndividualSource::ColumnSpec const spec = m_sample_sources[0]->get_column_spec();

  for (std::string const& phenotype : phenotypes_in_use()) {
    std::uint64_t with_value = 0;
    std::uint64_t included = 0;
    // The first included sample's level, and whether another has a
    // different one: all that the test below needs (a set of the levels
    // would keep a node for each sample of a continuous phenotype).
    genfile::VariantEntry level;
    bool another_level = false;
    for (std::size_t c = 0; c < m_sample_sources.size(); ++c) {
      m_sample_sources[c]->get_column_values(phenotype, [&](std::size_t s, genfile::VariantEntry const& entry) {
        if (entry.is_missing()) {
          return;
        }
        ++with_value;
        for (std::size_t k : slots) {
          if (!std::isfinite(covariate_values[c][s][k])) {
            return;
          }
        }
        if (included++ == 0) {
          level = entry;
        } else if (entry < level || level < entry) {
          another_level = true;
        }
      });
    }
    if (included == 0) {
      if (with_value == 0) {
        params.errors << "!! Error: the phenotype \"" << phenotype << "\" has no value among the " << left
                      << " samples left after the sample exclusions: there is nothing to test.\n";
      } else {
        params.errors << "!! Error: none of the " << left
                      << " samples left after the sample exclusions has a value for the phenotype \"" << phenotype
                      << "\"" << covariates << ": there is nothing to test.\n";
      }
      return 0;
    }
    genfile::CohortIndividualSource::ColumnType const type = spec[phenotype].type();
    bool const binary = type == genfile::CohortIndividualSource::eBinaryPhenotype;
    bool const continuous = type == genfile::CohortIndividualSource::eContinuousPhenotype;
    if (!another_level) {
      // A continuous phenotype of one value has no variance to explain: a
      // regression of it gives estimates of rounding residue with standard
      // errors smaller still (raw), or 0 / 0 (normalised).
      if (continuous) {
        params.errors << "!! Error: the continuous phenotype \"" << phenotype << "\" has the single value "
                      << genfile::string_utils::to_string(level) << " among the " << included
                      << " included samples: an association test needs values that vary.\n";
      } else {
        params.errors << "!! Error: the " << (binary ? "binary" : "discrete") << " phenotype \"" << phenotype
                      << "\" has the single level " << genfile::string_utils::to_string(level)
                      << (binary ? (level == genfile::VariantEntry(1) ? " (case)" : " (control)") : "") << " among the "
                      << included << " included samples: an association test needs "
                      << (binary ? "both cases and controls" : "at least two levels") << ".\n";
      }
      params.errors << "!! The included samples are those left after the sample exclusions that have a value for the "
                       "phenotype"
                    << covariates << ".\n";
      return 0;
    }
  }
  return 1;
}

}  // namespace core
