/*
 * Writes the buffered rows of a run to a text results file through a statfile sink. The header
 * goes out with the first block, once the columns are fixed, and further blocks add rows below it.
 * A run ends either in finalise(), which adds a completion line, or in close_incomplete(), which
 * sets the rows aside or discards an empty output. Both release m_sink, and a null m_sink marks
 * the output as ended.
 */
#include "kelso/FlatFileOutputter.hpp"

#include <iostream>

#include <boost/variant/get.hpp>

#include "appcontext/get_current_time_as_string.hpp"
#include "describe_error.hpp"
#include "genfile/Error.hpp"

namespace kelso {
namespace impl {
namespace {
void write_entry(statfile::BuiltInTypeStatSink& sink, genfile::VariantEntry const& value) {
  genfile::VariantEntry::EntryData const& data = value.get_data();
  // The type given to boost::get must be the one held for that kind, otherwise it throws
  // boost::bad_get.
  switch (value.kind()) {
    case genfile::VariantEntry::eMissing:
      sink << genfile::MissingValue();
      break;
    case genfile::VariantEntry::eString:
      sink << boost::get<std::string>(data);
      break;
    case genfile::VariantEntry::eInteger:
      sink << long(boost::get<genfile::VariantEntry::Integer>(data));
      break;
    case genfile::VariantEntry::eDouble:
      sink << boost::get<double>(data);
      break;
    case genfile::VariantEntry::eChromosome:
      sink << boost::get<genfile::Chromosome>(data);
      break;
    case genfile::VariantEntry::eGenomePosition:
      sink << boost::get<genfile::GenomePosition>(data);
      break;
  }
}
}  // namespace
}  // namespace impl

FlatFileOutputter::FlatFileOutputter(std::string const& filename, std::string const& analysis_name,
                                     Metadata const& metadata)
    : BufferedStorage("kelso::FlatFileOutputter"),
      m_filename(filename),
      m_analysis_name(analysis_name),
      m_metadata(metadata),
      m_sink(statfile::BuiltInTypeStatSink::open(filename)) {}

// The remaining rows have to be written here, because store_block() of this class can no longer be
// reached from the base destructor. After finalise() there is nothing left to do. An exception
// leaving a destructor would end the program, hence the catch.
FlatFileOutputter::~FlatFileOutputter() {
  try {
    std::string const note = close_incomplete();
    if (!note.empty()) {
      std::cerr << note;
    }
  } catch (...) {
  }
}

std::string FlatFileOutputter::close_incomplete() {
  if (!m_sink) {
    return "";
  }
  std::string note;
  // Both counts are needed: a short run may have all its rows still in the buffer and none
  // written.
  if (m_sink->number_of_rows_written() == 0 && number_of_buffered_variants() == 0) {
    // A run that ends before its first variant leaves nothing behind.
    m_sink->discard();
  } else if (*m_sink) {
    // (After a write failure the sink refuses everything; that failure has
    // already been reported, and the sink removes its temporary file.)
    try {
      // Stored before set_aside(), so that the buffered rows are in the output and in the count
      // that the note gives.
      store_and_erase_block();
      std::string const holder = m_sink->set_aside();
      if (!holder.empty() && holder != m_filename) {
        // An earlier results file is not replaced by the rows of a run that
        // did not complete; the rows are kept for the user to read.
        note = "!! The " + std::to_string(m_sink->number_of_rows_written()) +
               " result rows written before the run stopped are in \"" + holder + "\" (incomplete); \"" + m_filename +
               "\" was left as it was.\n";
      }
    } catch (std::exception const& e) {
      note = "!! Error: the results could not be written to \"" + m_filename + "\": " + impl::describe_error(e) + "\n";
    }
  }
  // Released on failure too, so that a second call, such as the destructor's, returns at once.
  m_sink.reset();
  return note;
}

void FlatFileOutputter::finalise(long) {
  if (!m_sink) {
    return;
  }
  // Called even when no rows are buffered, so that a run without variants still gets its header.
  // If it throws, m_sink stays set and the destructor goes through close_incomplete().
  store_and_erase_block();
  m_sink->write_comment("Completed successfully at " + appcontext::get_current_time_as_string());
  m_sink->close();
  m_sink.reset();
}

void FlatFileOutputter::store_block() {
  statfile::BuiltInTypeStatSink& sink = *m_sink;
  std::vector<std::string> const& variables = variable_names();
  // No columns yet means this is the first block. Names cannot be added after it, so the header
  // stays valid for later blocks.
  if (sink.number_of_columns() == 0) {
    sink.write_metadata(format_metadata());
    sink.add_columns({"alternate_ids", "rsid", "chromosome", "position", "alleleA", "alleleB"});
    sink.add_columns(variables);
  }
  std::string alternate_ids;
  for (std::size_t row = 0; row < number_of_buffered_variants(); ++row) {
    genfile::SNPIdentifyingData2 const& snp = get_buffered_variant(row);
    alternate_ids.clear();
    snp.get_alternative_identifiers([&alternate_ids](genfile::string_utils::slice const& id) {
      if (!alternate_ids.empty()) {
        alternate_ids += ',';
      }
      alternate_ids.append(id.begin(), id.end());
    });
    // The order must match the six fixed columns named above, with the variables after them.
    sink << alternate_ids << snp.get_rsid() << snp.get_position().chromosome
         << static_cast<unsigned int>(snp.get_position().position) << snp.get_first_allele() << snp.get_second_allele();
    // Goes through all variables, not just the cells a row holds; get_value() fills the gaps with
    // missing values, so rows have equal width.
    for (std::size_t column = 0; column < variables.size(); ++column) {
      impl::write_entry(sink, get_value(row, column));
    }
    sink << statfile::end_row();
  }
  // A reader (or a run that is killed) sees every stored block.
  sink.flush();
}

std::string FlatFileOutputter::format_metadata() const {
  std::string result = "Analysis: \"" + m_analysis_name + "\"\n" +
                       " started: " + appcontext::get_current_time_as_string() + "\n" + "\nAnalysis properties:\n";
  // An option with values "a" and "b" from source "user" gives the line "  -option a b (user)".
  for (Metadata::const_iterator i = m_metadata.begin(); i != m_metadata.end(); ++i) {
    result += "  " + i->first + " ";
    std::vector<std::string> const& values = i->second.first;
    for (std::size_t j = 0; j < values.size(); ++j) {
      result += (j > 0 ? " " : "") + values[j];
    }
    result += " (" + i->second.second + ")\n";
  }
  return result;
}
}  // namespace kelso
