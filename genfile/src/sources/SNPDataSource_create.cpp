// The factory of genotype sources: from a file-type keyword (or the file
// name's suffix) to an open reader.
#include <iostream>
#include <string>
#include "genfile/Error.hpp"
#include "genfile/bed/BedFileSNPDataSource.hpp"
#include "genfile/bgen/BGenFileSNPDataSource.hpp"
#include "genfile/dosage/DosageFileSNPDataSource.hpp"
#include "genfile/gen/GenFileSNPDataSource.hpp"
#include "genfile/haplotypes/BrindleHaplotypesSNPDataSource.hpp"
#include "genfile/haplotypes/CorribHaplotypesSNPDataSource.hpp"
#include "genfile/haplotypes/HapmapHaplotypesSNPDataSource.hpp"
#include "genfile/sources/SNPDataSource.hpp"
#include "genfile/sources/uniformise.hpp"
#include "genfile/vcf/VCFFormatSNPDataSource.hpp"

namespace genfile {
namespace impl {
namespace {
// Holds the filename and the metadata by reference, so the strings and metadata behind it must
// outlive the call that opens the reader; create() ensures this by keeping them in its own scope.
struct SourceArguments {
  std::string const& filename;
  Chromosome chromosome;
  boost::optional<SNPDataSource::Metadata> const& metadata;
};

// One signature for all openers, so that they can sit in a single table. An opener ignores what
// its format does not need: the metadata is used only by open_vcf, and the chromosome only by
// open_gen and open_with_chromosome.
typedef SNPDataSource::UniquePtr (*OpenSource)(SourceArguments const&);

SNPDataSource::UniquePtr open_gen(SourceArguments const& arguments) {
  return SNPDataSource::UniquePtr(new GenFileSNPDataSource(arguments.filename, arguments.chromosome));
}

// "-" is the standard input; the reader owns the stream object over
// it, not the standard input itself.
SNPDataSource::UniquePtr open_bgen(SourceArguments const& arguments) {
  // "-" has no known suffix, so under "guess" it is taken as "gen" and never gets here; reading
  // BGEN from the standard input needs the explicit keyword "bgen".
  if (arguments.filename == "-") {
    return SNPDataSource::UniquePtr(
        new BGenFileSNPDataSource(std::unique_ptr<std::istream>(new std::istream(std::cin.rdbuf()))));
  }
  return SNPDataSource::UniquePtr(new BGenFileSNPDataSource(arguments.filename));
}

SNPDataSource::UniquePtr open_vcf(SourceArguments const& arguments) {
  return SNPDataSource::UniquePtr(new VCFFormatSNPDataSource(arguments.filename, arguments.metadata));
}

// Serves each reader whose constructor takes just a filename and a chromosome; the table below
// instantiates it once per such format.
template <typename Source>
SNPDataSource::UniquePtr open_with_chromosome(SourceArguments const& arguments) {
  return SNPDataSource::UniquePtr(new Source(arguments.filename, arguments.chromosome));
}

// The name ends in ".bed" (checked by the factory); the BIM and FAM files
// are named alike.
SNPDataSource::UniquePtr open_binary_ped(SourceArguments const& arguments) {
  // Dropping the four characters of ".bed" turns "study.bed" into "study", which gives "study.bim"
  // and "study.fam". A name shorter than four characters would make the subtraction wrap around.
  std::string const stem = arguments.filename.substr(0, arguments.filename.size() - 4);
  return SNPDataSource::UniquePtr(new BedFileSNPDataSource(arguments.filename, stem + ".bim", stem + ".fam"));
}

// Ties a keyword to its opener. Adding an entry to the table is enough for get_file_types(), the
// error message and create() to know the new type.
struct FileType {
  char const* keyword;
  OpenSource open;
};

// Every keyword accepted by "-filetype" besides "guess", in the order
// in which they are listed to the user.
FileType const file_types[] = {{"bgen", &open_bgen},
                               {"vcf", &open_vcf},
                               {"gen", &open_gen},
                               {"dosage", &open_with_chromosome<DosageFileSNPDataSource>},
                               {"hapmap_haplotypes", &open_with_chromosome<HapmapHaplotypesSNPDataSource>},
                               {"brindle_haplotypes", &open_with_chromosome<BrindleHaplotypesSNPDataSource>},
                               {"corrib_haplotypes", &open_with_chromosome<CorribHaplotypesSNPDataSource>},
                               {"binary_ped", &open_binary_ped}};

// Builds the quoted, comma-separated list for the error message, starting with "guess"; the
// separator is left out while the result is still empty.
std::string list_of_file_types() {
  std::string result;
  for (std::string const& type : SNPDataSource::get_file_types()) {
    result += (result.empty() ? "\"" : ", \"") + type + "\"";
  }
  return result;
}
}  // namespace
}  // namespace impl

// "guess" is put in front by hand because it has no opener: get_file_type() replaces it before the
// table is searched.
std::vector<std::string> SNPDataSource::get_file_types() {
  std::vector<std::string> result = {"guess"};
  for (impl::FileType const& type : impl::file_types) {
    result.push_back(type.keyword);
  }
  return result;
}

// An explicit file type wins over the suffix and is returned unchecked; create() rejects it if the
// table lacks it. With "guess", "a.vcf.gz" gives "vcf".
std::string SNPDataSource::get_file_type(std::string const& filename, std::string const& filetype) {
  if (filetype != "guess") {
    return filetype;
  }
  std::string const type = uniformise(filename).first;
  // A name with no known suffix is read as GEN.
  return type.empty() ? "gen" : type;
}

SNPDataSource::UniquePtr SNPDataSource::create(std::string const& filename, Chromosome chromosome,
                                               boost::optional<Metadata> const& metadata, std::string const& filetype) {
  std::pair<std::string, std::string> uniform = uniformise(filename);
  std::string const type = get_file_type(filename, filetype);
  if (type == "binary_ped") {
    std::string const suffix = ".bed";
    // Matters when "binary_ped" was given explicitly, as a guessed one already comes from the
    // suffix. The size test comes first because size() - 4 would wrap around for a shorter name.
    if (!(filename.size() > 3 && filename.compare(filename.size() - 4, 4, suffix) == 0)) {
      throw BadArgumentError("SNPDataSource::create()", "filename=\"" + filename + "\"",
                             "For binary PED format, expected the .bed extension.");
    }
  }
  // The arguments refer to uniform.second, which lives until create() returns and so through the
  // opener's call.
  impl::SourceArguments const arguments = {uniform.second, chromosome, metadata};
  for (impl::FileType const& file_type : impl::file_types) {
    if (type == file_type.keyword) {
      return file_type.open(arguments);
    }
  }
  throw BadArgumentError("SNPDataSource::create()", "filetype=\"" + filetype + "\"",
                         "unknown file type; expected one of " + impl::list_of_file_types());
}
}  // namespace genfile
