// Reading the variants chunk by chunk: the same variant from every cohort.
#include <algorithm>
#include <cassert>
#include <sstream>

#include "appcontext/HaltProgramWithReturnCode.hpp"
#include "core/context.hpp"
#include "core/parameters.hpp"
#include "genfile/Error.hpp"
#include "genfile/values/GenomePosition.hpp"
#include "genfile/vcf/GenotypeSetter.hpp"
#include "run/prefault.hpp"

namespace core {

namespace impl {
namespace {
// The identifying data of one variant as a source delivers them.
struct VariantIdentifiers {
  std::string snpid;
  std::string rsid;
  genfile::Chromosome chromosome;
  std::uint32_t position = 0;
  std::string first_allele;
  std::string second_allele;
};

std::string describe(VariantIdentifiers const& v) {
  std::ostringstream out;
  out << v.snpid << " " << v.rsid << " " << genfile::GenomePosition(v.chromosome, v.position) << " " << v.first_allele
      << " " << v.second_allele;
  return out.str();
}

// Cohorts are matched by what makes a variant the same variant: its
// position and its alleles (identifiers may differ between files).
bool same_variant(VariantIdentifiers const& a, VariantIdentifiers const& b) {
  return a.chromosome == b.chromosome && a.position == b.position && a.first_allele == b.first_allele &&
         a.second_allele == b.second_allele;
}

// Renormalises rows first.. of the N x 3 matrix whose sums reach
// minimum_sum (the rows before them the reader renormalised as it wrote
// them).
// Row by row over the three columns in place: a temporary column of sums
// would be a heap block of N doubles allocated, copied and given back for
// every variant, and at large N every one of its pages faulted in afresh.
void renormalise(Eigen::MatrixXd& probabilities, Eigen::Index first, double minimum_sum) {
  assert(probabilities.cols() == 3);
  double* const p0 = probabilities.col(0).data();
  double* const p1 = probabilities.col(1).data();
  double* const p2 = probabilities.col(2).data();
  Eigen::Index const n = probabilities.rows();
  for (Eigen::Index i = first; i < n; ++i) {
    genfile::vcf::renormalise_row(p0 + i, p1 + i, p2 + i, minimum_sum);
  }
}
}  // namespace
}  // namespace impl

void context::set_storage() {
  std::size_t const C = params.data.size();
  std::size_t const F = params.frequentist.size();
  std::size_t const B = params.bayesian.size();
  PerSnpData& prototype = m_record_prototype;
  prototype = PerSnpData();
  prototype.frequentist_pvalues.assign(F, 0.0);
  prototype.frequentist_infos.assign(F, 0.0);
  prototype.frequentist_betas.assign(F, std::vector<double>());
  prototype.frequentist_ses.assign(F, std::vector<double>());
  prototype.bayesian_log10_bfs.assign(B, 0.0);
  prototype.bayesian_betas.assign(B, std::vector<double>());
  prototype.bayesian_ses.assign(B, std::vector<double>());
  prototype.cohort_hwe_pvalues.assign(C, 0.0);
  for (std::size_t c = 0; c < C; ++c) {
    prototype.cases_genotype_counts.push_back(std::vector<double>(3, 0.0));
    prototype.controls_genotype_counts.push_back(std::vector<double>(3, 0.0));
    prototype.included_sample_counts.push_back(0.0);
    prototype.cases_sample_counts.push_back(0.0);
    prototype.controls_sample_counts.push_back(0.0);
    prototype.sample_counts.push_back(0.0);
    prototype.null_counts.push_back(0.0);
    // Sized by read_chunk and filled by the setter for each variant it
    // reads: a copy of a full matrix here would only be written over.
    prototype.genotype_probabilities.push_back(Eigen::MatrixXd(0, 3));
  }
  prototype.het_odds_ratio.assign(3, 0.0);
  prototype.hom_odds_ratio.assign(3, 0.0);
  prototype.all_odds_ratio.assign(3, 0.0);
  // As read_chunk leaves a record before filling it, so that a record added
  // in the middle of a chunk is like the others.
  prototype.clear_except_genotypes();
  // A -chunk larger than the data must not cost memory: records are made
  // for the variants there are, all at once when cohort 1 tells its count,
  // otherwise as read_chunk meets them.
  boost::optional<std::uint64_t> const count =
      m_genotype_sources.empty() ? boost::none : m_genotype_sources[0]->total_number_of_snps();
  if (count) {
    std::uint64_t const records = std::min<std::uint64_t>(*count, std::uint64_t(params.chunk));
    snp_data_chunk.insert(snp_data_chunk.end(), std::size_t(records), prototype);
  }
}

PerSnpData& context::chunk_record(std::size_t j) {
  while (snp_data_chunk.size() <= j) {
    snp_data_chunk.push_back(m_record_prototype);
  }
  return snp_data_chunk[j];
}

int context::read_chunk() {
  if (m_genotype_sources[0]->number_of_snps_read() > 0 && params.onechunk) {
    return 0;
  }
  if (params.debugkw) {
    params.tee << "\n  reading data..." << std::flush;
  }
  std::size_t const C = params.data.size();
  assert(m_genotype_sources.size() == C);
  // Every row of a record read below is written by the setter for this
  // variant (a row of zeros for a sample whose values do not arrive), so
  // that no sample keeps an earlier variant's row; records past the end
  // of a short last chunk are never tested.
  for (PerSnpData& record : snp_data_chunk) {
    record.clear_except_genotypes();
  }
  std::uint64_t const read_before = m_genotype_sources[0]->number_of_snps_read();
  std::size_t const chunk = std::size_t(params.chunk);
  // The identifiers of cohort 0's variants in this chunk, to compare the
  // other cohorts' variants against.
  std::vector<impl::VariantIdentifiers> first_cohort;
  first_cohort.reserve(snp_data_chunk.size());
  // A sample whose probabilities as read sum to less than -total_prob_limit
  // is missing for every test and summary. Renormalised, it would sum to 1
  // and count with full weight, so such rows are left as read. The
  // threshold method calls genotypes by its own rule, without the limit.
  double const renormalise_from = (params.method == METHOD_THRESHOLD) ? 0.0 : params.total_prob_limit;

  for (std::size_t i = 0; i < C; ++i) {
    genfile::SNPDataSource& source = *m_genotype_sources[i];
    assert(i == 0 || source.number_of_snps_read() == read_before);
    (void)read_before;
    std::size_t j = 0;
    impl::VariantIdentifiers ids;
    while (j < chunk) {
      ids = impl::VariantIdentifiers();
      source.get_snp_identifying_data([](std::uint32_t) {}, [&ids](std::string const& value) { ids.snpid = value; },
                                      [&ids](std::string const& value) { ids.rsid = value; },
                                      [&ids](genfile::Chromosome const& value) { ids.chromosome = value; },
                                      [&ids](std::uint32_t value) { ids.position = value; },
                                      [&ids](std::string const& value) { ids.first_allele = value; },
                                      [&ids](std::string const& value) { ids.second_allele = value; });
      if (!source) {
        break;
      }
      PerSnpData& record = chunk_record(j);
      Eigen::MatrixXd& probabilities = record.genotype_probabilities[i];
      bool const first_sizing = probabilities.rows() != Eigen::Index(source.number_of_samples());
      probabilities.resize(source.number_of_samples(), 3);
      if (first_sizing) {
        prefault_for_writing(probabilities.data(), std::size_t(probabilities.size()));
      }
      // Counted before the read, so the number names this variant wherever the read fails.
      std::uint64_t const variant_number = source.number_of_snps_read() + 1;
      std::size_t renormalised_rows = 0;
      try {
        genfile::vcf::GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>> setter(probabilities,
                                                                                params.genotype_probability_scale);
        if (params.renorm) {
          setter.request_renormalised_rows(renormalise_from);
        }
        genfile::VariantDataReader::UniquePtr reader = source.read_variant_data();
        reader->get(params.genotype_field, setter);
        renormalised_rows = setter.renormalised_rows();
      } catch (genfile::OperationUnsupportedError const& e) {
        params.errors << "\n!! Error reading genotype calls for SNP " << variant_number << " (" << ids.rsid << ") "
                      << " in cohort " << (i + 1) << ".\n"
                      << "!! Source \"" << e.source() << "\" cannot " << e.operation() << ".\n"
                      << "!! Note: if you are using VCF files, use the -genotype_field option to specify the field to "
                         "read genotypes on (e.g -genotype_field GT).\n";
        halt();
      }
      if (!source) {
        params.errors << "Error reading SNP " << variant_number << " from cohort " << (i + 1) << ".\n" << std::endl;
        halt();
      }
      if (params.renorm) {
        impl::renormalise(probabilities, Eigen::Index(renormalised_rows), renormalise_from);
      }
      if (i == 0) {
        record.snp =
            genfile::SNPIdentifyingData2(ids.snpid, ids.rsid, genfile::GenomePosition(ids.chromosome, ids.position),
                                         ids.first_allele, ids.second_allele);
        record.index = int(source.number_of_snps_read());
        first_cohort.push_back(ids);
      } else if (int(j) < snps_in_chunk && !impl::same_variant(ids, first_cohort[j])) {
        // (A cohort with more variants than cohort 0 is reported by the
        // count check below.)
        params.errors << "!! Error: the cohorts do not list the same variants.\n"
                      << "!! Variant " << record.index << " of the 1st cohort file \"" << params.data[0] << "\" is "
                      << impl::describe(first_cohort[j]) << ",\n"
                      << "!! but of the " << pretty_print(i + 1) << " cohort file \"" << params.data[i] << "\" it is "
                      << impl::describe(ids) << ".\n"
                      << "!! All cohorts must hold the same variants (position and alleles) in the same order.\n"
                      << std::flush;
        throw genfile::MismatchError("context::read_chunk()", "variants", impl::describe(first_cohort[j]),
                                     impl::describe(ids));
      }
      ++j;
    }
    if (i == 0) {
      snps_in_chunk = int(j);
    } else if (int(j) != snps_in_chunk) {
      params.errors << "!! Expected " << snps_in_chunk << " SNPs in chunk for source \"" << source.get_source_spec()
                    << "\""
                    << " but found " << j << ".\n"
                    << "!! Are the two files the same size?\n";
      throw genfile::MalformedInputError(source.get_source_spec(), "", int(source.number_of_snps_read()) - 1, -1);
    }
  }
  if (params.debugkw) {
    params.tee << "done." << std::endl;
  }
  return snps_in_chunk;
}

}  // namespace core
